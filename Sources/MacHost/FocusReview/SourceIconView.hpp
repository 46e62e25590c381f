#pragma once

#include "MacHost/FocusReview/SourceIcon.hpp"
#include "MacHost/PageKit/SiteIcons.hpp"

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace MacHost {

// The icon of an application or a website in a square of `size` points, hidden from accessibility:
// the website's icon when `sites` has it (fitted, corners rounded at 0.22 × size), else the
// application's icon (fitted, not clipped), else the "app.dashed" symbol in `faint`. Asks `sites` to
// load the website's icon when shown and whenever `site` changes, and redraws when it arrives.
class SourceIconView : public QWidget {
public:
    struct Fields {
        std::optional<std::string> appID{};
        std::optional<std::string> name{};  // the application's name, possibly followed by " · " and more
        std::optional<std::string> site{};  // a public website host
        double size = 16;
    };

    enum class Picture { site, application, placeholder };

    SourceIconView(Fields fields, std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons,
                   QWidget* parent = nullptr);
    // Observing the process's website icons, SiteIcons::shared().
    SourceIconView(Fields fields, std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);
    ~SourceIconView() override;

    const Fields& fields() const { return fields_; }
    const std::shared_ptr<SiteIcons>& sites() const { return sites_; }
    void setSite(std::optional<std::string> site);

    // The picture drawn now.
    Picture picture() const;

    static constexpr double siteCornerRatio = 0.22;

    // Draws the icon of `fields` into the square `bounds` as the view would, for list delegates that
    // paint icons without a view per entry; `pixelRatio` is the painting device's.
    static void paint(QPainter& painter, const QRectF& bounds, const Fields& fields, const SiteIcons* sites,
                      SourceIcon* icons, bool dark, double pixelRatio);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void load();

    Fields fields_;
    std::shared_ptr<SiteIcons> sites_;
    std::shared_ptr<SourceIcon> icons_;
    std::uint64_t observation_ = 0;
};

}  // namespace MacHost
