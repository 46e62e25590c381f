// The AT-SPI layer against a real desktop session: Xvfb, a private session bus, the accessibility bus
// and the Qt fixture window "Fixture Form" (Tests/Support/DesktopSession). All cases share one
// session; they run in order, and the last ones hide the window and end the fixture.

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Support/AtspiDesktopTest.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Platform {
namespace {

namespace Attr = AccessibilityAttribute;

// The attributes the recorder's node reader asks for, in its order.
constexpr std::array<std::string_view, 23> walkAttributes{
    Attr::role,       Attr::subrole,       Attr::protectedContent, Attr::title,      Attr::description,
    Attr::value,      Attr::valueDescription, Attr::minValue,      Attr::maxValue,   Attr::position,
    Attr::size,       Attr::focused,       Attr::selected,         Attr::identifier, Attr::domIdentifier,
    Attr::domClassList, Attr::url,         Attr::help,             Attr::placeholderValue,
    Attr::roleDescription, Attr::enabled,  Attr::expanded,         Attr::children};

struct Node {
    AccessibilityElement element;
    std::vector<AccessibilityReading> readings;

    const AccessibilityReading& operator[](std::string_view name) const {
        for (std::size_t i = 0; i < walkAttributes.size(); ++i)
            if (walkAttributes[i] == name) return readings[i];
        throw std::out_of_range(std::string(name));
    }
    std::string text(std::string_view name) const {
        const auto& reading = (*this)[name];
        if (!reading) return "<none>";
        if (const auto* text = std::get_if<std::string>(&*reading)) return *text;
        return "<not text>";
    }
};

class AtspiAccessibilityTests : public Testing::AtspiDesktopTest {
protected:
    static std::optional<AccessibilityElement> fixtureApplication() {
        std::optional<AccessibilityElement> found;
        Testing::DesktopSession::waitUntil([&] { return (found = layer->application(session->fixturePid())).has_value(); },
                                           20.0);
        return found;
    }

    static std::optional<AccessibilityElement> focusedWindow(const AccessibilityElement& application) {
        const auto reading = layer->value(application, Attr::focusedWindow);
        if (!reading) return std::nullopt;
        if (const auto* window = std::get_if<AccessibilityElement>(&*reading)) return *window;
        return std::nullopt;
    }

    // Every readable element below `root`, depth first, each with the walk attributes.
    static std::vector<Node> walk(const AccessibilityElement& root) {
        std::vector<Node> nodes;
        std::vector<AccessibilityElement> pending{root};
        while (!pending.empty() && nodes.size() < 500) {
            AccessibilityElement element = pending.back();
            pending.pop_back();
            auto readings = layer->values(element, walkAttributes);
            if (!readings) continue;
            Node node{element, std::move(*readings)};
            if (const auto& children = node[Attr::children])
                if (const auto* list = std::get_if<std::vector<AccessibilityElement>>(&*children))
                    pending.insert(pending.end(), list->rbegin(), list->rend());
            nodes.push_back(std::move(node));
        }
        return nodes;
    }

    static const Node* find(const std::vector<Node>& nodes, std::string_view role, std::string_view title) {
        for (const Node& node : nodes)
            if (node.text(Attr::role) == role && (title.empty() || node.text(Attr::title) == title)) return &node;
        return nullptr;
    }

    static AccessibilityRect rectangle(const Node& node) {
        const auto* point = std::get_if<AccessibilityPoint>(&*node[Attr::position]);
        const auto* size = std::get_if<AccessibilitySize>(&*node[Attr::size]);
        if (!point || !size) return {};
        return {point->x, point->y, size->width, size->height};
    }

    // The UTF-16 offset of byte `at` of a UTF-8 text.
    static std::int64_t utf16(const std::string& text, std::size_t at) {
        std::int64_t units = 0;
        for (std::size_t i = 0; i < at; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
        }
        return units;
    }

    static bool inside(const AccessibilityRect& inner, const AccessibilityRect& outer) {
        return inner.width > 0 && inner.height > 0 && inner.x >= outer.x && inner.y >= outer.y &&
               inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;
    }

};

TEST_F(AtspiAccessibilityTests, FindsTheFixtureByPidAndItsActiveWindowWithAStableIdentity) {
    EXPECT_TRUE(layer->isTrusted());
    const auto application = fixtureApplication();
    ASSERT_TRUE(application) << session->logs();
    EXPECT_FALSE(layer->application(1).has_value());

    std::optional<AccessibilityElement> window;
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return (window = focusedWindow(*application)).has_value(); }, 10.0));
    EXPECT_EQ(layer->value(*window, Attr::role), AccessibilityReading(std::string("AXWindow")));
    EXPECT_EQ(layer->value(*window, Attr::title), AccessibilityReading(std::string("Fixture Form")));

    // Read again, the window is the same element with the same hash; it is also among the windows.
    const auto again = focusedWindow(*application);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *window);
    EXPECT_EQ(again->hash(), window->hash());
    const auto windows = layer->value(*application, Attr::windows);
    ASSERT_TRUE(windows);
    const auto& list = std::get<std::vector<AccessibilityElement>>(*windows);
    EXPECT_NE(std::find(list.begin(), list.end(), *window), list.end());

    session->command("title Fixture Form renamed");
    EXPECT_TRUE(Testing::DesktopSession::waitUntil(
        [&] { return layer->value(*window, Attr::title) == AccessibilityReading(std::string("Fixture Form renamed")); },
        10.0));
    session->command("title Fixture Form");

    // The enhanced switches have no counterpart here.
    EXPECT_FALSE(layer->value(*application, Attr::manualAccessibility));
    EXPECT_FALSE(layer->setValue(*application, Attr::manualAccessibility, true));
}

TEST_F(AtspiAccessibilityTests, PresentsTheFormsWidgetsInTheRecordersVocabulary) {
    const auto application = fixtureApplication();
    ASSERT_TRUE(application);
    const auto window = focusedWindow(*application);
    ASSERT_TRUE(window);
    const std::vector<Node> nodes = walk(*window);
    ASSERT_FALSE(nodes.empty());
    const AccessibilityRect frame = rectangle(nodes.front());
    EXPECT_GT(frame.width, 0);

    const Node* address = find(nodes, "AXTextField", "Address");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->text(Attr::value), "https://example.com/form?step=1");
    EXPECT_TRUE(inside(rectangle(*address), frame));

    const Node* password = find(nodes, "AXTextField", "Password");
    ASSERT_TRUE(password);
    EXPECT_EQ(password->text(Attr::subrole), "AXSecureTextField");
    EXPECT_FALSE(password->operator[](Attr::value).has_value());

    const Node* notes = find(nodes, "AXTextArea", "Notes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->text(Attr::value), "First line of the notes\nSecond line \xF0\x9F\x98\x80 of the notes\nThird line");

    const Node* label = find(nodes, "AXStaticText", "");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(Attr::value), "Fixture label");

    const Node* page = find(nodes, "AXWebArea", "Fixture page");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->text(Attr::roleDescription), "document web");

    // One batch read answers as the single reads do.
    EXPECT_EQ(layer->value(address->element, Attr::value), address->operator[](Attr::value));
    EXPECT_EQ(layer->value(address->element, Attr::enabled), AccessibilityReading(true));
}

TEST_F(AtspiAccessibilityTests, AnswersLinesAndTheirBoundsInUtf16Units) {
    const auto application = fixtureApplication();
    ASSERT_TRUE(application);
    const auto window = focusedWindow(*application);
    ASSERT_TRUE(window);
    const std::vector<Node> nodes = walk(*window);
    const Node* notes = find(nodes, "AXTextArea", "Notes");
    ASSERT_TRUE(notes);
    const AccessibilityRect frame = rectangle(nodes.front());

    const std::string text = notes->text(Attr::value);
    // The second line holds a character outside the basic plane: two UTF-16 units, one character.
    const std::int64_t second = utf16(text, text.find("Second"));
    const std::int64_t third = utf16(text, text.find("Third"));
    const std::int64_t length = utf16(text, text.size());
    EXPECT_EQ(layer->parameterizedValue(notes->element, Attr::lineForIndex, std::int64_t{0}),
              AccessibilityReading(std::int64_t{0}));
    EXPECT_EQ(layer->parameterizedValue(notes->element, Attr::lineForIndex, second + 3),
              AccessibilityReading(std::int64_t{1}));
    EXPECT_EQ(layer->parameterizedValue(notes->element, Attr::lineForIndex, third - 1),
              AccessibilityReading(std::int64_t{1}));
    EXPECT_EQ(layer->parameterizedValue(notes->element, Attr::lineForIndex, third),
              AccessibilityReading(std::int64_t{2}));
    EXPECT_EQ(layer->parameterizedValue(notes->element, Attr::lineForIndex, length - 1),
              AccessibilityReading(std::int64_t{2}));
    EXPECT_FALSE(layer->parameterizedValue(notes->element, Attr::lineForIndex, std::int64_t{100000}));

    const auto bounds = layer->parameterizedValue(notes->element, Attr::boundsForRange,
                                                  AccessibilityRange{second, third - second});
    ASSERT_TRUE(bounds);
    const auto& line = std::get<AccessibilityRect>(*bounds);
    EXPECT_TRUE(inside(line, frame)) << line.x << "," << line.y << " " << line.width << "x" << line.height;
    EXPECT_TRUE(inside(line, rectangle(*notes)));
}

TEST_F(AtspiAccessibilityTests, KeepsTrustFromTheDesktopsSwitchAndSetsItOnRequest) {
    EXPECT_TRUE(layer->isTrusted());
    session->setAccessibility(false);
    EXPECT_TRUE(Testing::DesktopSession::waitUntil([&] { return !layer->isTrusted(); }, 10.0));
    layer->requestTrust();
    EXPECT_TRUE(Testing::DesktopSession::waitUntil([&] { return layer->isTrusted(); }, 10.0));
}

TEST_F(AtspiAccessibilityTests, FollowsTheKeyboardFocus) {
    const auto application = fixtureApplication();
    ASSERT_TRUE(application);
    const auto window = focusedWindow(*application);
    ASSERT_TRUE(window);
    const Node* notes = nullptr;
    const std::vector<Node> nodes = walk(*window);
    notes = find(nodes, "AXTextArea", "Notes");
    ASSERT_TRUE(notes);

    session->command("focus text");
    EXPECT_TRUE(Testing::DesktopSession::waitUntil(
        [&] { return layer->value(*application, Attr::focusedUIElement) == AccessibilityReading(notes->element); }, 10.0));
    EXPECT_EQ(layer->value(notes->element, Attr::focused), AccessibilityReading(true));
}

// A terminal's scrollback: every line's number is exact, and a query costs the text and the first
// lines once, then at most one call, not a call per line of the text.
TEST_F(AtspiAccessibilityTests, NumbersTheLinesOfALongTextWithoutACallPerLine) {
    constexpr int lineCount = 300;
    session->command("lines " + std::to_string(lineCount));
    const auto application = fixtureApplication();
    ASSERT_TRUE(application);
    const auto window = focusedWindow(*application);
    ASSERT_TRUE(window);
    const std::vector<Node> nodes = walk(*window);
    const Node* notes = find(nodes, "AXTextArea", "Notes");
    ASSERT_TRUE(notes);
    const std::string text = notes->text(Attr::value);
    std::vector<std::int64_t> starts{0};
    for (std::size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1))
        starts.push_back(utf16(text, at + 1));
    ASSERT_EQ(starts.size(), std::size_t{lineCount});

    const std::int64_t last = utf16(text, text.size()) - 1;
    const CountedReading first = layer->countedParameterizedValue(notes->element, Attr::lineForIndex, last);
    EXPECT_EQ(first.reading, AccessibilityReading(std::int64_t{lineCount - 1}));
    // The text, its 32 first lines (asked for together, counted one by one) and the last line.
    EXPECT_EQ(first.requests, 34);

    for (const int line : {0, 1, 30, 31, 32, 33, 150, 298, 299}) {
        const std::int64_t start = starts[static_cast<std::size_t>(line)];
        const std::int64_t end = line + 1 < lineCount ? starts[static_cast<std::size_t>(line) + 1] - 1 : last;
        for (const std::int64_t index : {start, end}) {
            const CountedReading answer = layer->countedParameterizedValue(notes->element, Attr::lineForIndex, index);
            EXPECT_EQ(answer.reading, AccessibilityReading(std::int64_t{line})) << "line " << line << " at " << index;
            EXPECT_LE(answer.requests, 40) << "line " << line;
        }
    }
}

// A series of calls runs on the layer's thread in one hand-off: it reads what the same calls read
// one by one, with as many calls on the bus; between its calls the library's events still arrive and
// other callers are answered; its exception reaches the caller.
TEST_F(AtspiAccessibilityTests, ASeriesOfCallsAnswersAsTheCallsDoOneByOne) {
    const auto application = fixtureApplication();
    ASSERT_TRUE(application);
    const auto window = focusedWindow(*application);
    ASSERT_TRUE(window);
    // What the layer keeps of the elements is in place for both walks; an event of the busy
    // desktop between them (which makes the layer ask again) makes a pair that is tried again.
    std::vector<Node> alone, series;
    std::uint64_t aloneCalls = 0, seriesCalls = 0;
    for (int attempt = 0; attempt < 5 && (attempt == 0 || seriesCalls != aloneCalls); ++attempt) {
        walk(*window);
        const std::uint64_t start = layer->messagesSent();
        alone = walk(*window);
        aloneCalls = layer->messagesSent() - start;
        layer->together([&] { series = walk(*window); });
        seriesCalls = layer->messagesSent() - start - aloneCalls;
    }
    EXPECT_EQ(seriesCalls, aloneCalls);
    ASSERT_EQ(series.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(series[i].element, alone[i].element) << "node " << i;
        EXPECT_EQ(series[i].readings, alone[i].readings) << "node " << i << " " << alone[i].text(Attr::role);
    }

    const Node* address = find(alone, "AXTextField", "Address");
    ASSERT_TRUE(address);
    bool focusFollowed = false;
    bool otherAnswered = false;
    std::future<AccessibilityReading> other;  // outlives the series, which it may wait for
    layer->together([&] {
        session->command("focus address");
        focusFollowed = Testing::DesktopSession::waitUntil(
            [&] { return layer->value(*application, Attr::focusedUIElement) == AccessibilityReading(address->element); },
            10.0);
        other = std::async(std::launch::async, [&] { return layer->value(*window, Attr::title); });
        otherAnswered = Testing::DesktopSession::waitUntil(
            [&] {
                layer->value(*window, Attr::role);
                return other.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            },
            10.0);
    });
    EXPECT_TRUE(focusFollowed);
    EXPECT_TRUE(otherAnswered);
    EXPECT_EQ(other.get(), AccessibilityReading(std::string("Fixture Form")));

    EXPECT_THROW(layer->together([] { throw std::runtime_error("stopped"); }), std::runtime_error);
    EXPECT_EQ(layer->value(*window, Attr::title), AccessibilityReading(std::string("Fixture Form")));
}

// The change mark of an application: none while no event proved that it tells of its windows'
// renames. The Qt fixture renames its window without an event, so it never has one, and each read
// goes to the bus and answers the new name.
TEST_F(AtspiAccessibilityTests, GivesNoChangeMarkToAnApplicationThatDoesNotTellOfRenames) {
    const auto application = fixtureApplication();
    ASSERT_TRUE(application);
    ASSERT_TRUE(focusedWindow(*application));
    const pid_t pid = session->fixturePid();
    constexpr std::array<std::string_view, 2> names{Attr::title, Attr::identifier};
    const auto title = [&] {
        const FocusedWindowReading reading = layer->focusedWindowValues(*application, names);
        return reading.values ? reading.values->front() : AccessibilityReading();
    };
    EXPECT_EQ(title(), AccessibilityReading(std::string("Fixture Form")));
    EXPECT_FALSE(layer->changeMark(pid));
    EXPECT_FALSE(layer->contentMark(pid));
    EXPECT_FALSE(layer->contentMarkExceptBounds(pid));
    for (const std::string name : {"Fixture Form marked", "Fixture Form"}) {
        session->command("title " + name);
        EXPECT_TRUE(Testing::DesktopSession::waitUntil([&] { return title() == AccessibilityReading(name); }, 10.0))
            << name;
        EXPECT_FALSE(layer->changeMark(pid));
        EXPECT_FALSE(layer->contentMark(pid));
        EXPECT_FALSE(layer->contentMarkExceptBounds(pid));
    }
}

// A GTK application tells of its windows' renames: once an event has proved it, it has a change mark,
// which the next rename moves; the read after that answers the new name. The mark goes when the
// application leaves.
TEST_F(AtspiAccessibilityTests, MarksTheChangesOfAnApplicationThatTellsOfRenames) {
    const std::string trigger = session->dataHome() + "/rename-";
    const auto renameAfter = [&](const std::string& step, const std::string& title) {
        return "while [ ! -e " + trigger + step + " ]; do sleep 0.05; done; printf '\\033]0;" + title + "\\007'; ";
    };
    const std::string script = "printf '\\033]0;first\\007'; " + renameAfter("1", "second") +
                               renameAfter("2", "third") + "exec sleep 100000";
    const pid_t terminal = session->startProgram(
        "xfce4-terminal", {"/usr/bin/xfce4-terminal", "--disable-server", "-x", "sh", "-c", script});
    std::optional<AccessibilityElement> window;
    const auto title = [&] { return window ? layer->value(*window, Attr::title) : AccessibilityReading(); };
    const auto titled = [](const std::string& name) { return AccessibilityReading("Terminal - " + name); };
    ASSERT_TRUE(Testing::DesktopSession::waitUntil(
        [&] {
            const auto application = layer->application(terminal);
            if (!application) return false;
            const auto windows = layer->value(*application, Attr::windows);
            const auto* list = windows ? std::get_if<std::vector<AccessibilityElement>>(&*windows) : nullptr;
            if (!list || list->empty()) return false;
            window = list->front();
            return title() == titled("first");
        },
        30.0))
        << session->programLog("xfce4-terminal") << ::testing::PrintToString(title());

    // The first renames prove it; the mark then holds still while the window shows the new name.
    { std::ofstream(trigger + "1") << "now\n"; }
    std::optional<std::uint64_t> mark, previous;
    ASSERT_TRUE(Testing::DesktopSession::waitUntil(
        [&] {
            previous = std::exchange(mark, layer->changeMark(terminal));
            return mark && mark == previous && title() == titled("second");
        },
        30.0, 0.05));

    // A rename moves it, and a read answers the new name. (Any other event of the terminal moves it
    // too, and can come before the rename: the two are waited for together.)
    { std::ofstream(trigger + "2") << "now\n"; }
    std::optional<std::uint64_t> moved;
    EXPECT_TRUE(Testing::DesktopSession::waitUntil(
        [&] { return (moved = layer->changeMark(terminal)) && moved != mark && title() == titled("third"); }, 30.0))
        << ::testing::PrintToString(title());

    ::kill(-terminal, SIGTERM);
    session->waitForExit(terminal, 10.0);
    EXPECT_TRUE(Testing::DesktopSession::waitUntil([&] { return !layer->changeMark(terminal); }, 10.0));
}

// The focused window's title and identifier in one request: what the two reads answer, with one call
// to the window once the layer knows the window and the toolkit; a window asked for its title alone
// takes one call too. A stopped application answers as it does to the two reads.
TEST_F(AtspiAccessibilityTests, ReadsTheFocusedWindowsNamingWithOneCallAsTheTwoReadsDo) {
    auto application = fixtureApplication();
    ASSERT_TRUE(application);
    std::optional<AccessibilityElement> window;
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return (window = focusedWindow(*application)).has_value(); }, 10.0));
    constexpr std::array<std::string_view, 2> names{Attr::title, Attr::identifier};
    const auto twoReads = [&] {
        FocusedWindowReading reading;
        const std::array<std::string_view, 1> focusedName{Attr::focusedWindow};
        const auto focused = layer->values(*application, focusedName);
        reading.applicationRead = focused.has_value();
        const auto* found = focused && !focused->empty() && focused->front()
                                ? std::get_if<AccessibilityElement>(&*focused->front())
                                : nullptr;
        if (found) {
            reading.window = *found;
            reading.values = layer->values(*found, names);
        }
        return reading;
    };
    const auto expectSame = [](const FocusedWindowReading& together, const FocusedWindowReading& apart) {
        EXPECT_EQ(together.applicationRead, apart.applicationRead);
        EXPECT_EQ(together.window, apart.window);
        if (together.window && apart.window) {
            EXPECT_EQ(together.window->hash(), apart.window->hash());
        }
        EXPECT_EQ(together.values, apart.values);
    };

    const FocusedWindowReading apart = twoReads();
    ASSERT_TRUE(apart.values);
    EXPECT_EQ(apart.values->front(), AccessibilityReading(std::string("Fixture Form")));
    // A read in one call, tried until no other message of the layer's came in between: the fixture's
    // events, which a busy machine delivers late, have the layer ask about them, and the layer knows
    // the active window (and so reads the focused window's naming in one call) once the window's
    // activation event has come.
    const auto inOneCall = [&](const std::function<void()>& read) {
        std::uint64_t calls = 0;
        const bool one = Testing::DesktopSession::waitUntil(
            [&] {
                const std::uint64_t before = layer->messagesSent();
                read();
                calls = layer->messagesSent() - before;
                return calls == 1u;
            },
            10.0);
        return one ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << calls << " calls";
    };
    FocusedWindowReading together;
    EXPECT_TRUE(inOneCall([&] { together = layer->focusedWindowValues(*application, names); }));
    expectSame(together, apart);
    // In a series, as the recorder reads it.
    FocusedWindowReading inSeries;
    layer->together([&] { inSeries = layer->focusedWindowValues(*application, names); });
    expectSame(inSeries, apart);

    // The full read of the window names it the same; the title alone takes one call.
    const std::vector<Node> nodes = walk(*window);
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.front()[Attr::title], apart.values->front());
    EXPECT_EQ(nodes.front()[Attr::identifier], apart.values->back());
    AccessibilityReading title;
    EXPECT_TRUE(inOneCall([&] { title = layer->value(*window, Attr::title); }));
    EXPECT_EQ(title, apart.values->front());

    // A renamed window answers its new title at once.
    session->command("title Fixture Form renamed");
    EXPECT_TRUE(Testing::DesktopSession::waitUntil(
        [&] {
            const auto renamed = layer->focusedWindowValues(*application, names);
            return renamed.values && renamed.values->front() == AccessibilityReading(std::string("Fixture Form renamed"));
        },
        10.0));
    expectSame(layer->focusedWindowValues(*application, names), twoReads());
    session->command("title Fixture Form");

    // A stopped application: the window's call and then the application's time out, and the
    // application is the one that cannot be read, as for the two reads.
    layer->setMessagingTimeout(*application, 0.2);
    ASSERT_EQ(::kill(session->fixturePid(), SIGSTOP), 0);
    const FocusedWindowReading stopped = layer->focusedWindowValues(*application, names);
    const FocusedWindowReading stoppedApart = twoReads();
    ASSERT_EQ(::kill(session->fixturePid(), SIGCONT), 0);
    EXPECT_FALSE(stopped.applicationRead);
    expectSame(stopped, stoppedApart);
    EXPECT_TRUE(Testing::DesktopSession::waitUntil(
        [&] { return layer->focusedWindowValues(*application, names).values.has_value(); }, 10.0));
    expectSame(layer->focusedWindowValues(*application, names), twoReads());
}

TEST_F(AtspiAccessibilityTests, AHiddenWindowIsNoLongerActiveAndAnEndedApplicationGivesNoValues) {
    const auto application = fixtureApplication();
    ASSERT_TRUE(application);
    const auto window = focusedWindow(*application);
    ASSERT_TRUE(window);
    const std::vector<Node> nodes = walk(*window);
    const Node* label = find(nodes, "AXStaticText", "");
    ASSERT_TRUE(label);

    session->command("hide");
    EXPECT_TRUE(Testing::DesktopSession::waitUntil([&] { return !focusedWindow(*application).has_value(); }, 10.0));
    constexpr std::array<std::string_view, 2> names{Attr::title, Attr::identifier};
    const FocusedWindowReading hidden = layer->focusedWindowValues(*application, names);
    EXPECT_TRUE(hidden.applicationRead);
    EXPECT_FALSE(hidden.window);
    EXPECT_FALSE(hidden.values);
    // Below a hidden window nothing is showing, so nothing is read.
    EXPECT_TRUE(Testing::DesktopSession::waitUntil([&] { return !layer->values(label->element, walkAttributes); }, 10.0));

    session->quitFixture();
    EXPECT_FALSE(session->fixtureRunning());
    EXPECT_TRUE(Testing::DesktopSession::waitUntil([&] { return !layer->application(session->fixturePid()); }, 10.0));
    layer->setMessagingTimeout(*window, 0.2);
    EXPECT_FALSE(layer->value(*window, Attr::title));
    EXPECT_FALSE(layer->values(*window, walkAttributes));
    EXPECT_FALSE(layer->value(*application, Attr::focusedWindow));
    EXPECT_FALSE(layer->focusedWindowValues(*application, names).applicationRead);
    EXPECT_FALSE(layer->parameterizedValue(label->element, Attr::lineForIndex, std::int64_t{0}));
}

// The content marks of the real applications (after the fixture's cases: the editor takes the
// front). gedit tells of its elements' bounds, and with that of what its elements' reads would see
// change: once it has proved it, and its window was read, its content mark moves with each of a
// scroll, a caret move, a selection and typing. A window moved moves no mark: its extents, read
// again, tell it. A browser, whose page scrolls without an event, never has a content mark.
TEST_F(AtspiAccessibilityTests, MovesTheContentMarkWithEveryChangeThatAnEditorsReadsWouldSee) {
    const std::optional<Editor> started = startEditor();
    ASSERT_TRUE(started);
    const Editor& editor = *started;
    const int x = editor.x;
    const int y = editor.y;

    // In front (its windows known as such, and its renames with them), proved, then still; its
    // window read (only the events of elements that reads met count).
    std::optional<AccessibilityElement> application, window;
    std::optional<std::uint64_t> mark, previous;
    ASSERT_TRUE(Testing::DesktopSession::waitUntil(
        [&] {
            if (!window) {
                session->click(x, y);
                if ((application = layer->application(editor.pid))) {
                    layer->value(*application, Attr::windows);
                    window = focusedWindow(*application);
                }
            }
            if (window) proveEditor(editor);
            previous = std::exchange(mark, layer->contentMark(editor.pid));
            return window && mark && mark == previous;
        },
        180.0, 0.5))  // a bound a loaded machine meets
        << (!window ? "the editor's window was never read" : editorMissing(editor)) << "\n"
        << session->programLog("gedit");

    const std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"a scroll down", [&] { session->click(x, y, 5); }},
        {"a scroll up", [&] { session->click(x, y, 4); }},
        {"a caret move", [&] { session->pressKey("Down"); }},
        {"a selection", [&] { session->pressKey("shift+Right"); }},
        {"typing", [&] { session->pressKey("x"); }},
    };
    for (const auto& [name, change] : changes) {
        EXPECT_GT(walk(*window).size(), 10u);
        const auto before = layer->contentMark(editor.pid);
        change();
        EXPECT_TRUE(Testing::DesktopSession::waitUntil(
            [&] {
                const auto now = layer->contentMark(editor.pid);
                return now && now != before;
            },
            10.0))
            << name;
        // The change's events end before the next one.
        Testing::DesktopSession::waitUntil(
            [&] {
                previous = std::exchange(mark, layer->contentMark(editor.pid));
                return mark == previous;
            },
            10.0, 0.3);
    }

    // A read the editor leaves unanswered (stopped, it tells of nothing either) moves the mark: what
    // the read left out may be there at the next read.
    {
        const AccessibilityElement impatient(window->owner(), window->path());
        layer->setMessagingTimeout(impatient, 0.2);
        const auto before = layer->contentMark(editor.pid);
        ASSERT_TRUE(before);
        ASSERT_EQ(::kill(editor.pid, SIGSTOP), 0);
        const bool read = layer->values(impatient, walkAttributes).has_value();
        const auto after = layer->contentMark(editor.pid);
        ASSERT_EQ(::kill(editor.pid, SIGCONT), 0);
        EXPECT_FALSE(read);
        EXPECT_TRUE(after);
        EXPECT_NE(after, before);
    }

    const AccessibilityReading place = layer->value(*window, Attr::position);
    const pid_t mover = session->startProgram(
        "xdotool", {"/usr/bin/xdotool", "windowmove", std::to_string(editor.window.id), std::to_string(editor.window.x + 60),
                    std::to_string(editor.window.y + 40)});
    session->waitForExit(mover, 10.0);
    EXPECT_TRUE(Testing::DesktopSession::waitUntil([&] { return layer->value(*window, Attr::position) != place; }, 10.0));

    ::kill(-editor.pid, SIGTERM);
    session->waitForExit(editor.pid, 10.0);
    EXPECT_TRUE(Testing::DesktopSession::waitUntil([&] { return !layer->contentMark(editor.pid); }, 10.0));

    // The browser: its renames proved, its page scrolled, and still no content mark.
    const std::string page = session->dataHome() + "/page.html";
    {
        std::ofstream out(page);
        out << "<!doctype html><html><head><title>Harbour Notes</title></head><body>";
        for (int i = 0; i < 60; ++i) out << "<h2>Item " << i << "</h2><p>The committee read section " << i << ".</p>";
        out << "</body></html>";
    }
    const pid_t browser = session->startProgram(
        "chromium", {"/usr/bin/chromium", "--no-sandbox", "--user-data-dir=" + session->dataHome() + "/profile",
                     "--no-first-run", "--no-default-browser-check", "--force-renderer-accessibility", "--disable-gpu",
                     "--password-store=basic", "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-default-apps", "--no-proxy-server", "--window-position=0,0",
                     "--window-size=1000,760", "file://" + page},
        {"ACCESSIBILITY_ENABLED=1"});
    std::optional<AccessibilityElement> heading;
    ASSERT_TRUE(Testing::DesktopSession::waitUntil(
        [&] {
            const auto found = layer->application(browser);
            if (!found || !layer->changeMark(browser)) return false;
            const auto front = focusedWindow(*found);
            if (!front) {
                session->click(500, 400);  // brings it to the front
                return false;
            }
            const std::vector<Node> nodes = walk(*front);
            const Node* node = find(nodes, "AXHeading", "");
            if (node) heading = node->element;
            return heading.has_value();
        },
        60.0, 0.5))
        << session->programLog("chromium");
    const AccessibilityReading headingPlace = layer->value(*heading, Attr::position);
    EXPECT_TRUE(Testing::DesktopSession::waitUntil(
        [&] {
            session->click(500, 400, 5);
            return layer->value(*heading, Attr::position) != headingPlace;
        },
        20.0, 0.5));
    EXPECT_FALSE(layer->contentMark(browser));
    // It tells of its renames and of its elements' other changes: it has the mark that leaves bounds out.
    EXPECT_TRUE(layer->contentMarkExceptBounds(browser));
    ::kill(-browser, SIGTERM);
    session->waitForExit(browser, 10.0);
}

}  // namespace
}  // namespace Platform
