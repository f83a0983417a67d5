#include "tabletmapscreens.h"

#include "core/appstate.h"
#include "core/flightobject.h"
#include "core/mapstyle.h"
#include "platform/foundation/strings.h"
#include "screenkit/panetoolbar.h"

#include <QVBoxLayout>

namespace jl {

namespace {
const QColor kPanelText = QColor::fromRgbF(0.192f, 0.173f, 0.173f);
}

QString screenClassName(const QObject* screen) {
    return QString::fromLatin1(screen->metaObject()->className()).section(QStringLiteral("::"), -1);
}

void TabletMapScreen::setFlightObjects(const FlightList& flights) {
    flights_ = flights;
    refresh();
}

void TabletMapScreen::showFlightPathForFilter() {
    ++filterRedraws_;
    refresh();
}

void FlightMapDirectionIPad::showFlightPathForFilter() {
    // The pre-4.0 airport map draws its annotations afresh.
    appDelegate().isAsded = false;
    appDelegate().allFlightPositions.clear();
    TabletMapScreen::showFlightPathForFilter();
}

void TabletMapScreen::backToRoot() { refresh(); }

QString TabletMapScreen::summary() const {
    static const char* const styles[] = {"Standard", "Satelite", "Hybrid"};
    QStringList lines;
    lines << QString::number(flights_.size()) + QLatin1Char(' ') + tr_(QStringLiteral("Flights")) +
                 QStringLiteral(" \u00b7 ") +
                 tr_(QString::fromLatin1(styles[int(storedMapStyle()) - 1]));
    int shown = 0;
    for (const auto& f : flights_) {
        if (!f) continue;
        if (++shown > 12) {
            lines << QStringLiteral("\u2026");
            break;
        }
        lines << f->AirlineCode + QLatin1Char(' ') + f->FlightNumber + QStringLiteral("   ") +
                     f->AirportCode + QStringLiteral(" \u2192 ") + f->DAirportCode;
    }
    return lines.join(QLatin1Char('\n'));
}

void TabletMapScreen::viewDidLoad() {
    QWidget* v = view();
    ui::setBackgroundColor(v, ui::groupTableViewBackgroundColor());
    title_ = new ui::Label(v);
    title_->setText(screenClassName(this));
    title_->setTextAlignment(ui::TextAlignment::Center);
    title_->setFontSize(22, true);
    title_->setTextColor(kPanelText);
    title_->setShadow(Qt::white, QPoint(0, 1));
    text_ = new ui::Label(v);
    text_->setTextAlignment(ui::TextAlignment::Center);
    text_->setNumberOfLines(0);
    text_->setFontSize(15);
    text_->setTextColor(Qt::darkGray);
    toolbar_ = new PaneToolbar(this, screenClassName(this), true, v);
    auto* layout = new QVBoxLayout(v);
    layout->setContentsMargins(20, 160, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(title_);
    layout->addWidget(text_);
    layout->addStretch(1);
    refresh();
}

void TabletMapScreen::refresh() {
    if (text_) text_->setText(summary());
}

}  // namespace jl

namespace jl {

bool TabletMapScreen::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    if (toolbar_) toolbar_->setPortrait(ui::isPortrait(o));
    return true;
}

}  // namespace jl
