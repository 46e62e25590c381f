#include "MacHost/FocusReview/DiagnosisCard.hpp"
#include "MacHost/FocusReview/DiagnosisFormat.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/FocusReview/SourceIconView.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "MacHost/Shell/Symbol.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/Images/IconSamples.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"
#include "Support/WidgetRender.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace MacHost {
namespace {

namespace fs = std::filesystem;
using Outcome = Domain::FocusAnalysis::Attempt::Outcome;

// Every text `width` points wide per character (code point), whatever its font.
class FixedWidths final : public TextWidths {
public:
    explicit FixedWidths(double perCharacter) : perCharacter_(perCharacter) {}
    double width(const QString& text, const QFont&) const override {
        return perCharacter_ * static_cast<double>(text.toUcs4().size());
    }

private:
    double perCharacter_;
};

// Answers the addresses it serves, at once; nothing else.
class ServingHttpsClient final : public Platform::HttpsClient {
public:
    std::map<std::string, std::string> bodies;

    Platform::Awaitable<std::optional<Platform::HttpsResponse>> get(std::string url, std::size_t) override {
        const auto found = bodies.find(url);
        if (found == bodies.end()) co_return std::nullopt;
        co_return Platform::HttpsResponse{.status = 200, .finalUrl = url, .body = found->second};
    }
};

// Counts its paintings.
class CountingIconView final : public SourceIconView {
public:
    using SourceIconView::SourceIconView;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        SourceIconView::paintEvent(event);
    }
};

TEST(CardTitleTests, TheBadgeGoesOnlyWhenTheRowWithItDoesNotFit) {
    // Title 4 × 10, badge 3 × 10 + 14: with the badge 16 + 6 + 40 + 6 + 4 + 6 + 44 = 122; without 72.
    CardTitle title({.symbol = "timer",
                     .title = QStringLiteral("今日尝试"),
                     .tint = DiagnosisInk::muted(),
                     .badge = QStringLiteral("3 次"),
                     .badgeColor = DiagnosisInk::progress()},
                    nullptr, std::make_shared<FixedWidths>(10));
    EXPECT_EQ(title.rowWidth(true), 122);
    EXPECT_EQ(title.rowWidth(false), 72);
    EXPECT_EQ(title.sizeHint().width(), 122);
    EXPECT_EQ(title.minimumSizeHint().width(), 72);
    struct Case {
        int width;
        bool badge;
    };
    for (const Case c : {Case{200, true}, Case{122, true}, Case{121, false}, Case{72, false}, Case{40, false}}) {
        title.resize(c.width, 20);
        EXPECT_EQ(title.showsBadge(), c.badge) << c.width;
    }
    CardTitle plain({.symbol = "timer", .title = QStringLiteral("来源"), .tint = DiagnosisInk::muted()}, nullptr,
                    std::make_shared<FixedWidths>(10));
    plain.resize(400, 20);
    EXPECT_FALSE(plain.showsBadge());
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("来源"));
}

class SourceIconViewTests : public ::testing::Test {
protected:
    SourceIconViewTests() {
        char pattern[] = "/tmp/SourceIconViewTests-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "SiteIcons");
        sites_ = SiteIcons::create({.directory = root_ / "SiteIcons",
                                    .client = client_,
                                    .clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{
                                        .now = Platform::Instant::fromUnix(1796000000)}),
                                    .main = executor_.executor(),
                                    .work = executor_.executor()});
        // The application icon: a blue square file.
        QImage blue(32, 32, QImage::Format_ARGB32);
        blue.fill(QColor(40, 40, 200));
        blue.save(QString::fromStdString((root_ / "app.png").string()));
        workspace_->install({.id = "org.example.Notes", .name = "Notes", .icon = (root_ / "app.png").string()});
    }
    ~SourceIconViewTests() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void cacheSiteIcon(const std::string& host) {
        std::ofstream(root_ / "SiteIcons" / (host + ".icon"), std::ios::binary) << IconSamples::png(32, 32);
    }

    std::unique_ptr<SourceIconView> view(SourceIconView::Fields fields) {
        auto made = std::make_unique<SourceIconView>(std::move(fields), sites_, icons_);
        made->setAttribute(Qt::WA_DontShowOnScreen);
        return made;
    }

    static QImage grab(QWidget& widget) {
        QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    Platform::ManualExecutor executor_;
    std::shared_ptr<ServingHttpsClient> client_ = std::make_shared<ServingHttpsClient>();
    std::shared_ptr<Platform::ScriptedWorkspace> workspace_ = std::make_shared<Platform::ScriptedWorkspace>(
        std::make_shared<Platform::ExecutorMainThread>(executor_.executor()));
    std::shared_ptr<SourceIcon> icons_ = std::make_shared<SourceIcon>(workspace_);
    std::shared_ptr<SiteIcons> sites_;
    fs::path root_;
};

// A card keeps its drawn background between paints, but never for another size or appearance.
TEST(DiagnosisCardTests, TheKeptBackgroundFollowsSizeAndAppearance) {
    const auto grab = [](QWidget& widget) {
        QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    DiagnosisCard card(9, 0);
    card.resize(100, 60);
    const QImage small = grab(card);
    // Inside the body, away from the border: the card's fill.
    EXPECT_GT(qAlpha(small.pixel(100, 60)), 0);
    EXPECT_EQ(grab(card), small);

    card.resize(240, 60);
    const QImage wide = grab(card);
    // Where only the wider card reaches: drawn, not left clear by the narrower kept image.
    EXPECT_GT(qAlpha(wide.pixel(400, 60)), 0);

    QPalette dark = card.palette();
    dark.setColor(QPalette::Window, QColor(0x1c, 0x1c, 0x1e));
    card.setPalette(dark);
    const QImage darker = grab(card);
    EXPECT_NE(darker.pixel(400, 60), wide.pixel(400, 60));
}

// A card too tall to keep its background draws the same card in each paint: its fill, its border
// and the rounded corners, in the part painted, and the translucent fill never shows the shadow.
TEST(DiagnosisCardTests, ATallCardDrawsTheSameBackgroundInTheParts) {
    const auto grab = [](QWidget& widget, const QRect& part) {
        QImage image(part.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        widget.render(&image, QPoint(), QRegion(part), QWidget::DrawChildren);
        return image;
    };
    DiagnosisCard shortCard(9, 0);
    shortCard.resize(200, 100);
    DiagnosisCard tall(9, 0);
    tall.resize(200, 4000);
    // The top of the tall card and the bottom of it against those of the short card.
    EXPECT_EQ(grab(tall, QRect(0, 0, 200, 40)), grab(shortCard, QRect(0, 0, 200, 40)));
    EXPECT_EQ(grab(tall, QRect(0, 3960, 200, 40)), grab(shortCard, QRect(0, 60, 200, 40)));
    // The middle: border at the sides and the fill between.
    const QImage middle = grab(tall, QRect(0, 2000, 200, 20));
    const QImage reference = grab(shortCard, QRect(0, 40, 200, 20));
    EXPECT_EQ(middle, reference);
    EXPECT_GT(qAlpha(middle.pixel(200, 20)), 0);
    EXPECT_GT(qAlpha(grab(tall, QRect(0, 3960, 200, 40)).pixel(200, 20)), 0);
}

TEST_F(SourceIconViewTests, PrefersTheSiteImageThenTheAppIconThenThePlaceholder) {
    auto placeholder = view({.appID = "org.example.Missing", .name = std::nullopt, .site = std::nullopt, .size = 20});
    EXPECT_EQ(placeholder->picture(), SourceIconView::Picture::placeholder);
    auto application = view({.appID = "org.example.Notes", .name = std::nullopt, .site = "example.com", .size = 20});
    EXPECT_EQ(application->picture(), SourceIconView::Picture::application);

    cacheSiteIcon("example.com");
    application->show();
    executor_.drain();
    EXPECT_TRUE(sites_->images().contains("example.com"));
    EXPECT_EQ(application->picture(), SourceIconView::Picture::site);

    // The placeholder is drawn in `faint`: its most opaque pixel has that colour.
    placeholder->show();
    const QImage drawn = grab(*placeholder);
    const QColor faint = DiagnosisInk::faint().resolve(PanelStyle::isDark(placeholder->palette()));
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixelColor(x, y).alpha() > strongest.alpha()) strongest = drawn.pixelColor(x, y);
    EXPECT_GT(strongest.alpha(), 200);
    EXPECT_NEAR(strongest.red(), faint.red(), 2);
    EXPECT_NEAR(strongest.green(), faint.green(), 2);
    EXPECT_NEAR(strongest.blue(), faint.blue(), 2);
}

TEST_F(SourceIconViewTests, TheSiteImageHasRoundedCornersTheAppIconNone) {
    cacheSiteIcon("example.com");
    auto site = view({.appID = std::nullopt, .name = std::nullopt, .site = "example.com", .size = 40});
    site->show();
    executor_.drain();
    ASSERT_EQ(site->picture(), SourceIconView::Picture::site);
    const QImage siteImage = grab(*site);
    // Radius 0.22 × 40 = 8.8 points: the corner pixel is clear, the middle and the edge middles drawn.
    EXPECT_EQ(qAlpha(siteImage.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(siteImage.pixel(79, 79)), 0);
    EXPECT_EQ(qAlpha(siteImage.pixel(40, 40)), 255);
    EXPECT_EQ(qAlpha(siteImage.pixel(40, 0)), 255);
    // Just inside the rounding at 45°: 8.8 × (1 − 1/√2) ≈ 2.6 points from each side.
    EXPECT_EQ(qAlpha(siteImage.pixel(2, 2)), 0);
    EXPECT_GT(qAlpha(siteImage.pixel(8, 8)), 0);

    auto application = view({.appID = "org.example.Notes", .name = std::nullopt, .site = std::nullopt, .size = 40});
    application->show();
    const QImage applicationImage = grab(*application);
    EXPECT_EQ(qAlpha(applicationImage.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(applicationImage.pixel(79, 79)), 255);
}

TEST_F(SourceIconViewTests, LoadsWhenShownAndWhenTheSiteChangesAndRedrawsOnPublication) {
    auto icon = std::make_unique<CountingIconView>(
        SourceIconView::Fields{.appID = "org.example.Notes", .name = std::nullopt, .site = "example.com", .size = 20},
        sites_, icons_);
    icon->setAttribute(Qt::WA_DontShowOnScreen);
    // Not shown: nothing asked.
    EXPECT_FALSE(sites_->settled().contains("example.com"));
    icon->setSite("example.org");
    EXPECT_FALSE(sites_->settled().contains("example.org"));
    icon->show();
    EXPECT_TRUE(sites_->settled().contains("example.org"));
    executor_.drain();
    EXPECT_FALSE(sites_->images().contains("example.org"));
    EXPECT_EQ(icon->picture(), SourceIconView::Picture::application);

    // The next site's icon comes over the network: the application icon until it is published.
    client_->bodies["https://example.net/favicon.ico"] = IconSamples::png(32, 32);
    icon->setSite("example.net");
    EXPECT_TRUE(sites_->settled().contains("example.net"));
    EXPECT_EQ(icon->picture(), SourceIconView::Picture::application);
    QApplication::processEvents();
    const int paintsBefore = icon->paints;
    executor_.drain();
    ASSERT_TRUE(sites_->images().contains("example.net"));
    EXPECT_EQ(icon->picture(), SourceIconView::Picture::site);
    QApplication::processEvents();
    EXPECT_GT(icon->paints, paintsBefore);

    // Another site's publication does not redraw it.
    client_->bodies["https://example.edu/favicon.ico"] = IconSamples::png(32, 32);
    sites_->load("example.edu");
    QApplication::processEvents();
    const int paintsSettled = icon->paints;
    executor_.drain();
    QApplication::processEvents();
    EXPECT_EQ(icon->paints, paintsSettled);

    // A view gone before the publication is not touched.
    client_->bodies["https://example.info/favicon.ico"] = IconSamples::png(32, 32);
    icon->setSite("example.info");
    icon.reset();
    executor_.drain();
    EXPECT_TRUE(sites_->images().contains("example.info"));
}

// The kit on one sheet, light and dark side by side.
class KitSheet : public QWidget {
public:
    KitSheet(std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons) {
        auto* columns = new QHBoxLayout(this);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(0);
        for (bool dark : {false, true}) columns->addWidget(side(dark, sites, icons));
    }

private:
    class Surface : public QWidget {
    public:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            const bool dark = PanelStyle::isDark(palette());
            painter.fillRect(rect(), DiagnosisInk::window().resolve(dark));
            painter.fillRect(rect(), DiagnosisInk::surface().resolve(dark));
        }
    };

    class Symbols : public QWidget {
    public:
        QSize sizeHint() const override { return QSize(14 * 22, 2 * 22); }
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            const QColor muted = DiagnosisInk::muted().resolve(PanelStyle::isDark(palette()));
            int index = 0;
            for (std::string_view name : Symbol::names()) {
                Symbol::draw(painter, name, QRectF(3 + (index % 14) * 22, 3 + (index / 14) * 22, 16, 16), muted);
                ++index;
            }
        }
    };

    class Minutes : public QWidget {
    public:
        QSize sizeHint() const override { return QSize(300, 18); }
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setPen(DiagnosisInk::ink().resolve(PanelStyle::isDark(palette())));
            const QString text = QString::fromStdString(DiagnosisFormat::minutes(7260) + "   " +
                                                        DiagnosisFormat::clock(5400) + "   " +
                                                        DiagnosisFormat::count(1234567));
            drawPanelText(painter, panelType(12, QFont::Normal, 18), text, 0, 0, width());
        }
    };

    static QWidget* side(bool dark, const std::shared_ptr<SiteIcons>& sites, const std::shared_ptr<SourceIcon>& icons) {
        auto* surface = new Surface;
        QPalette palette = surface->palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x21, 0x1D, 0x1A) : QColor(0xF3, 0xEE, 0xE7));
        palette.setColor(QPalette::Base, dark ? QColor(0x2D, 0x28, 0x24) : QColor(0xFF, 0xFF, 0xFF));
        surface->setPalette(palette);
        auto* stack = new QVBoxLayout(surface);
        stack->setContentsMargins(14, 14, 14, 14);
        stack->setSpacing(10);

        auto* card = new DiagnosisCard(12, 10);
        card->add(new CardTitle({.symbol = "timer",
                                 .title = QString::fromStdString(Localization::localized("今日尝试")),
                                 .tint = DiagnosisInk::progress(),
                                 .badge = QString::fromStdString(Localization::localized("%@ 次", "3")),
                                 .badgeColor = DiagnosisInk::progress()}));
        auto* caption = new Minutes;
        card->add(caption);
        auto* badges = new QWidget;
        auto* grid = new QGridLayout(badges);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(6);
        int index = 0;
        for (Outcome outcome : {Outcome::deepWork, Outcome::pending, Outcome::judging, Outcome::interrupted,
                                Outcome::short_, Outcome::shallow, Outcome::away, Outcome::unconfirmed}) {
            grid->addWidget(new Badge(QString::fromStdString(DiagnosisFormat::label(outcome)), DiagnosisInk::color(outcome)),
                            index / 4, index % 4, Qt::AlignLeft);
            ++index;
        }
        card->add(badges);
        auto* iconsRow = new QWidget;
        auto* row = new QHBoxLayout(iconsRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new SourceIconView({.appID = std::nullopt, .name = std::nullopt, .site = "example.com", .size = 20},
                                          sites, icons));
        row->addWidget(new SourceIconView({.appID = "org.example.Notes", .name = std::nullopt, .site = std::nullopt, .size = 20},
                                          sites, icons));
        row->addWidget(new SourceIconView({.appID = std::nullopt, .name = "Nothing", .site = std::nullopt, .size = 20},
                                          sites, icons));
        row->addStretch();
        row->addWidget(new PanelActionButton(QString::fromStdString(Localization::localized("重试")), false));
        row->addWidget(new PanelActionButton(QString::fromStdString(Localization::localized("重试")), true));
        card->add(iconsRow);
        stack->addWidget(card);

        auto* narrow = new DiagnosisCard(9, 6);
        narrow->setFixedWidth(170);
        narrow->add(new CardTitle({.symbol = "chart.bar",
                                   .title = QString::fromStdString(Localization::localized("进入数据流")),
                                   .tint = DiagnosisInk::muted(),
                                   .badge = QString::fromStdString(Localization::localized("%@ 次", "12")),
                                   .badgeColor = DiagnosisInk::coral()}));
        stack->addWidget(narrow);
        stack->addWidget(new Symbols);
        return surface;
    }
};

TEST_F(SourceIconViewTests, TheKitSheetRendersInEnglishAndChinese) {
    cacheSiteIcon("example.com");
    sites_->load("example.com");
    executor_.drain();
    for (Localization::Language language : {Localization::Language::english, Localization::Language::simplifiedChinese}) {
        SCOPED_TRACE(std::string(language.rawValue()));
        const ::Testing::WidgetRender render = ::Testing::renderWidget("MacHost", "DiagnosisKit", language, [&] {
            return std::make_unique<KitSheet>(sites_, icons_);
        });
        EXPECT_TRUE(render.complete()) << render.problems();
        EXPECT_TRUE(fs::exists(render.file));
        EXPECT_EQ(render.image.devicePixelRatio(), 2);
    }
}

TEST(WidgetRenderTests, AnEnglishRenderFailsOnAKeyTheEnglishTableLacks) {
    class Lookup : public QWidget {
    public:
        Lookup() { setAccessibleName(QString::fromStdString(Localization::localized("这句话没有英文"))); }
        QSize sizeHint() const override { return QSize(20, 20); }
    };
    const ::Testing::WidgetRender english = ::Testing::renderWidget("MacHost", "MissingKey", Localization::Language::english,
                                                                [] { return std::make_unique<Lookup>(); });
    EXPECT_FALSE(english.complete());
    EXPECT_EQ(english.missingKeys, (std::vector<std::string>{"这句话没有英文"}));
    const ::Testing::WidgetRender chinese = ::Testing::renderWidget(
        "MacHost", "MissingKey", Localization::Language::simplifiedChinese, [] { return std::make_unique<Lookup>(); });
    EXPECT_TRUE(chinese.complete()) << chinese.problems();
}

TEST(WidgetRenderTests, ARenderFailsOnTextNoInstalledFontCovers) {
    class Unwritable : public QWidget {
    public:
        // A private-use character: no font draws it.
        Unwritable() { setAccessibleName(QString::fromUcs4(U"\U000F0001")); }
        QSize sizeHint() const override { return QSize(20, 20); }
    };
    const ::Testing::WidgetRender render = ::Testing::renderWidget(
        "MacHost", "Uncovered", Localization::Language::simplifiedChinese, [] { return std::make_unique<Unwritable>(); });
    EXPECT_EQ(render.uncovered, (std::vector<char32_t>{0xF0001}));
    EXPECT_FALSE(render.complete());
}

}  // namespace
}  // namespace MacHost
