// The AT-SPI layer started on a desktop where gedit was already running and still: it heard
// nothing of the editor, and answers for it all the same (one process: the layer is the first).

#include "Support/AtspiDesktopTest.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Platform {
namespace {

namespace Attr = AccessibilityAttribute;

// gedit started, its document loaded and the editor still before the layer began listening: the
// layer heard none of the renames and bounds a GTK application tells, and answers for it from its
// first read all the same.
class AtspiLayerAfterEditorTests : public Testing::AtspiDesktopTest {
protected:
    static void SetUpTestSuite() {
        startDesktop({}, [] {
            editor = startEditor();
            if (!editor) return;
            const std::string id = std::to_string(editor->window.id);
            loaded = Testing::DesktopSession::waitUntil(
                [&] {
                    const pid_t naming =
                        session->startProgram("window-name", {"/usr/bin/xdotool", "getwindowname", id});
                    session->waitForExit(naming, 10.0);
                    return session->programLog("window-name").find("promenade.txt") != std::string::npos;
                },
                60.0, 0.2);
        });
    }

    static inline std::optional<Editor> editor;
    static inline bool loaded = false;
};

TEST_F(AtspiLayerAfterEditorTests, AnswersForAGtkApplicationFromItsFirstReadWithoutHearingItChange) {
    ASSERT_TRUE(editor);
    ASSERT_TRUE(loaded) << session->programLog("window-name");
    const pid_t pid = editor->pid;
    std::optional<AccessibilityElement> application;
    ASSERT_TRUE(Testing::DesktopSession::waitUntil(
        [&] { return (application = layer->application(pid)).has_value(); }, 20.0));
    const auto windows = layer->value(*application, Attr::windows);
    const auto* list = windows ? std::get_if<std::vector<AccessibilityElement>>(&*windows) : nullptr;
    ASSERT_TRUE(list && !list->empty());
    const AccessibilityReading title = layer->value(list->front(), Attr::title);
    const auto* text = title ? std::get_if<std::string>(&*title) : nullptr;
    ASSERT_TRUE(text && text->find("promenade.txt") != std::string::npos) << ::testing::PrintToString(title);

    // Whoever waits for news of the marks hears of each move.
    auto heard = std::make_shared<std::atomic<int>>(0);
    const std::uint64_t listener = layer->addChangeListener([heard] { ++*heard; });
    const std::optional<std::uint64_t> identity = layer->changeMark(pid);
    const std::optional<std::uint64_t> content = layer->contentMark(pid);
    ASSERT_TRUE(identity);
    ASSERT_TRUE(content);
    const int heardBefore = heard->load();

    // What it tells from then on moves both: an edit renames the window that was read.
    session->click(editor->x, editor->y);
    session->pressKey("x");
    std::optional<std::uint64_t> movedIdentity, movedContent;
    EXPECT_TRUE(Testing::DesktopSession::waitUntil(
        [&] {
            movedIdentity = layer->changeMark(pid);
            movedContent = layer->contentMark(pid);
            return movedIdentity && movedIdentity != identity && movedContent && movedContent != content &&
                   heard->load() > heardBefore;
        },
        30.0))
        << "marks " << ::testing::PrintToString(movedIdentity) << " " << ::testing::PrintToString(movedContent)
        << ", heard " << heard->load() - heardBefore << " times";
    layer->removeChangeListener(listener);
    ::kill(-pid, SIGTERM);
    session->waitForExit(pid, 10.0);
}

}  // namespace
}  // namespace Platform
