/*
 * Shows an airport's weather on two screens that share a 55-point header (name, place,
 * temperature) above a table fitted to the view's height. WeatherInfo reads a temperature in
 * Fahrenheit and a written forecast from the airport record it was given. TWeatherInfo asks the
 * weather feed for the record's coordinates, or takes the record the feed already holds, and shows
 * Celsius readings by day with a credit row at the end. On both, an invisible button over the
 * temperature flips the unit, and each conversion starts from the text of the answer, so repeated
 * flips add no rounding.
 */
#include "airport/weatherscreens.h"

#include <QDate>
#include <QEvent>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <optional>

#include "airport/showwebpage.h"
#include "core/answerrecords.h"
#include "platform/foundation/numbertext.h"
#include "platform/foundation/strings.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "screenkit/infochrome.h"
#include "services/services.h"
#include "services/weather/weatherfeed.h"

namespace jl {

using namespace airport;

namespace {

constexpr int kTemperatureTag = 100;
// The temperature in the header: centred where the unit button is, and wide
// enough for a converted value ("-12.8 °C", "104.0 °F") in its bold 18.
const QRect kTemperatureFrame(220, 28, 100, 20);

// Whether a temperature as the answer wrote it is no value: a number that is
// none ("NaN", "Infinity") or beyond a thousand degrees either way ("1e308"). It
// shows as none, before and after the unit is flipped.
bool isNoValue(const QString& text) {
    const std::optional<double> v = numberInText(text);
    // A text in which numberInText finds no number yields false, so callers test for empty text
    // themselves. The finite test is needed beside the limit because a NaN compares false with
    // 1000. Exactly 1000 still counts as a value.
    return v && (!std::isfinite(*v) || std::abs(*v) > 1000);
}

// Gives a null text without a record, so the header can be built before a record is known.
QString place(const AggregatedAirport* a) {
    return a ? a->City + QStringLiteral(", ") + a->CountryCode : QString();
}

ui::Label* cellLabel(ui::TableViewCell* cell, int tag) {
    return ui::viewWithTag<ui::Label>(cell->contentView(), tag);
}

// The temperature button over the label: invisible, a tap flips the unit.
void addFlipButton(QWidget* header, std::function<void()> flip) {
    auto* b = new ui::Button(ui::Button::Type::Custom, header);
    b->setObjectName(QStringLiteral("flipTemp"));
    // The button takes the label's left edge and width but the full 55 points of the header, which
    // makes a larger target than the 20-point text. It has to be added after the label to lie
    // above it.
    b->setGeometry(kTemperatureFrame.x(), 0, kTemperatureFrame.width(), 55);
    b->setFlat(true);
    b->addTarget(std::move(flip));
}

// `value` in the other unit, written with as many decimals as `reading`, the
// text it was converted from, so that both units read alike: "63.0" °F is
// "17.2" °C, "68" °F is "20" °C.
QString convertedTemperature(double value, const QString& reading) {
    // Spaces are cut first, or a trailing one would count as a decimal. In "63.0" the point is at
    // 2 of 4 characters, which leaves 4 - 2 - 1 = 1 decimal, so 17.22 becomes "17.2". A reading
    // without a point gets none.
    const QString r = reading.trimmed();
    const qsizetype dot = r.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(r.size() - dot - 1);
    // Rounding can leave a bare minus sign: "-18" °C is -0.4 °F, written "-0" with no decimals,
    // and the test below turns it into "0".
    const QString text = QString::number(value, 'f', decimals);
    // A value that rounds to nothing has no sign ("0", not "-0").
    return text.toDouble() == 0 ? QString::number(0.0, 'f', decimals) : text;
}

// `table` runs from under the header to the foot of the screen's `view`, which a
// popover with a navigation bar makes shorter than the table's usual height: so
// the last row can always be scrolled into view.
void fitUnderHeader(ui::TableView* table, QWidget* view, int usualHeight) {
    if (!table) return;
    // The header takes the first 55 points. A view 300 high leaves 245 for the table, while a view
    // of 416 or more leaves at least the 361 that TWeatherInfo uses. A view not yet taller than
    // the header leaves the table's frame as it is.
    const int height = view->height() - 55;
    if (height > 0) table->setGeometry(QRect(0, 55, 320, std::min(usualHeight, height)));
}

// Keeps a table fitted under the header whenever its screen's view changes size
// (a popover sizes its content once shown).
class FitUnderHeader : public QObject {
public:
    // The view is the parent and so owns this object, which is why callers create it with new and
    // keep no pointer. It fits the table once at once, then after each change of size.
    FitUnderHeader(ui::TableView* table, QWidget* view, int usualHeight)
        : QObject(view), table_(table), usualHeight_(usualHeight) {
        view->installEventFilter(this);
        fitUnderHeader(table, view, usualHeight);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // By the time a resize event arrives the widget has its new size, so the height can be
        // read from it directly. The event is passed on and not consumed, so the view still
        // handles it.
        if (event->type() == QEvent::Resize)
            fitUnderHeader(table_, static_cast<QWidget*>(watched), usualHeight_);
        return QObject::eventFilter(watched, event);
    }

private:
    // The table can be deleted while the view lives on; the pointer then reads null and
    // fitUnderHeader() does nothing.
    QPointer<ui::TableView> table_;
    int usualHeight_;
};

}  // namespace

// ---- WeatherInfo

WeatherInfo::WeatherInfo(QObject* parent) : ui::ViewController(parent) {}

// Zero stands for no airport, no forecast or an empty one alike. The sections and rows are counted
// from it, so the table does not ask for a day when there is none.
int WeatherInfo::days() const {
    return airport_ && airport_->WeatherDayForecast ? int(airport_->WeatherDayForecast->size()) : 0;
}

void WeatherInfo::viewDidLoad() {
    QWidget* v = view();
    ui::setBackgroundColor(v, ui::groupTableViewBackgroundColor());
    // Either record may have been set by the opener, and each stands in for the other: rec_ gives
    // the name and place, airport_ the temperature and forecast.
    if (!airport_) airport_ = rec_;
    if (!rec_) rec_ = airport_;
    setTitle(tr_(QStringLiteral("Weather Info")));
    myTable_ = new ui::TableView(QRect(0, 55, 320, 356), ui::TableView::Style::Grouped, v);
    myTable_->setBackgroundColor(ui::groupTableViewBackgroundColor());
    myTable_->setDataSource(this);
    myTable_->setDelegate(this);
    new FitUnderHeader(myTable_, v, 356);

    // Built after the table so that the header and its shadow lie above it.
    topHeader_ = new ui::View(QRect(0, 0, 320, 55), v);
    addImage(topHeader_, QRect(0, 0, 320, 55), QStringLiteral("airInfoTopbg.png"));
    addShadowStrip(v);
    addImage(topHeader_, QRect(7, 9, 40, 40), QStringLiteral("Weather.png"));
    addLabel(topHeader_, QRect(54, 10, 259, 18), rec_ ? rec_->Name : QString(), 15, true)
        ->setObjectName(QStringLiteral("name"));
    addLabel(topHeader_, QRect(54, 28, 259, 15), place(rec_.get()), 12, false)
        ->setObjectName(QStringLiteral("place"));
    // The record's temperature is in Fahrenheit and is shown as written. Without a usable value
    // the label stays empty, and flipTemp() refuses under the same test, so no unit appears
    // without a number.
    const QString t = airport_ ? airport_->Temperature : QString();
    auto* temp = addLabel(topHeader_, kTemperatureFrame,
                          t.isEmpty() || isNoValue(t) ? QString() : t + QStringLiteral(" °F"), 18,
                          true, ui::TextAlignment::Center);
    ui::setTag(temp, kTemperatureTag);
    addFlipButton(topHeader_, [this] { flipTemp(); });
    isTempF_ = true;
    if (days() == 0) addNoInfoLabel(v);
    myTable_->reloadData();
}

void WeatherInfo::viewWillAppear(bool) {
    if (myTable_) myTable_->flashScrollIndicators();
}

void WeatherInfo::flipTemp() {
    const QString t = airport_ ? airport_->Temperature : QString();
    // Returns before isTempF_ changes, so the flag keeps matching the label.
    if (t.isEmpty() || isNoValue(t)) return;
    auto* label = ui::viewWithTag<ui::Label>(topHeader_, kTemperatureTag);
    if (isTempF_) {
        // Read with the C locale because the answer writes a decimal point whatever the device's
        // language is. "68" gives (68 - 32) * 5 / 9 = 20, shown as "20 °C".
        const double f = QLocale::c().toDouble(t);
        label->setText(convertedTemperature((f - 32.0) * (5.0 / 9.0), t) + QStringLiteral(" °C"));
        isTempF_ = false;
    } else {
        // The way back shows the record's own text and does not convert the Celsius figure, which
        // may have been rounded.
        label->setText(t + QStringLiteral(" °F"));
        isTempF_ = true;
    }
}

int WeatherInfo::numberOfSectionsInTableView(ui::TableView*) { return days() > 0 ? 1 : 0; }
int WeatherInfo::numberOfRowsInSection(ui::TableView*, int) { return days(); }

QString WeatherInfo::titleForHeaderInSection(ui::TableView*, int) {
    return tr_(QStringLiteral("WeatherForecast"));
}

double WeatherInfo::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    const auto& day = airport_->WeatherDayForecast->at(p.row);
    // Measured with the same font size, width and limit as in cellForRowAtIndexPath(), and the two
    // must stay alike. A text of 32 points gets a row of 68, where it runs from 28 to 60; as the
    // last row it gets 86 and a label 10 points taller.
    const int h = textHeight(day->Forecast, 13, 280, 820);
    // The forecast starts 28 points down: the row leaves room for all of it.
    return h + 36 + (p.row == days() - 1 ? 18 : 0);
}

ui::TableViewCell* WeatherInfo::cellForRowAtIndexPath(ui::TableView* table,
                                                      const ui::IndexPath& p) {
    auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell1"));
    // The fixed parts are made once per cell. The day, the forecast and the label's height are set
    // below for each display, since a reused cell holds another day's.
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("Cell1"));
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        auto* day = addLabel(cell->contentView(), QRect(10, 8, 290, 15), QString(), 14, true);
        day->setTextColor(ui::rgb(0, 54, 119));
        ui::setTag(day, 1);
        auto* text = addLabel(cell->contentView(), QRect(10, 28, 280, 24), QString(), 13, false);
        text->setNumberOfLines(0);
        text->setWordWrap(true);
        ui::setTag(text, 2);
    }
    const auto& day = airport_->WeatherDayForecast->at(p.row);
    cellLabel(cell, 1)->setText(day->Day);
    const int h = textHeight(day->Forecast, 13, 280, 820) + (p.row == days() - 1 ? 10 : 0);
    auto* text = cellLabel(cell, 2);
    text->setText(day->Forecast);
    text->setGeometry(10, 28, 280, h);
    return cell;
}

// ---- TWeatherInfo

namespace {
// These tags are looked up from the screen's view or header, while the cells use 1 to 6 for their
// own parts. They have to differ from one another and from those, or a lookup could find the wrong
// widget.
constexpr int kLoadingTag = 100;
constexpr int kSpinnerTag = 101;
constexpr int kShadowTag = 102;
constexpr int kFeedTemperatureTag = 103;

QString headerDate(const QString& text) {
    // "2010-06-08" becomes "08 June 2010", in English on any device. A text in another form gives
    // an empty title and not a wrong date.
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return {};
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(d, QStringLiteral("dd MMMM yyyy"));
}
}  // namespace

TWeatherInfo::TWeatherInfo(Services& services, QObject* parent)
    : ui::ViewController(parent), feed_(services.weather()) {}

// The feed outlives this screen and keeps its record, which is why the record is released here.
TWeatherInfo::~TWeatherInfo() {
    // The next weather screen fetches anew.
    if (feed().firstRecord()) feed().release();
}

// Zero while no record is in, and also for a record without daily forecasts.
int TWeatherInfo::days() const {
    return weather_ && weather_->weatherdayForecast ? int(weather_->weatherdayForecast->size()) : 0;
}

void TWeatherInfo::viewDidLoad() {
    QWidget* v = view();
    ui::setBackgroundColor(v, ui::rgb(211, 213, 219));
    setTitle(tr_(QStringLiteral("Weather Info")));
    const QString lon = rec_ ? rec_->Longitude : QString();
    const QString lat = rec_ ? rec_->Latitude : QString();

    // A record fetched for this very point is shown at once.
    weather_ = feed().recordFor(lon, lat);
    // Holds no value when the coordinates give no request. Three cases follow: a record in hand
    // fills the table now, a request shows the spinner until didEndParseTemp(), and neither leads
    // to the no-information label at the end.
    const auto url = weatherRequestURL(lon, lat);
    if (weather_) {
        showTable();
    } else if (url) {
        auto* loadingLabel =
            addLabel(v, QRect(130, 200, 100, 40), tr_(QStringLiteral("Loading...")), 18, false);
        ui::setTag(loadingLabel, kLoadingTag);
        auto* spinner = new ui::ActivityIndicator(v);
        spinner->setGeometry(105, 210, 20, 20);
        spinner->setColor(Qt::gray);
        spinner->startAnimating();
        ui::setTag(spinner, kSpinnerTag);
        // The answer can come after the screen has been closed, so the callback holds a guarded
        // pointer and not this.
        QPointer<TWeatherInfo> self(this);
        feed().fetch(*url, this, [self](bool any) {
            if (self) self->didEndParseTemp(any);
        });
    }

    topHeader_ = new ui::View(QRect(0, 0, 320, 55), v);
    addImage(topHeader_, QRect(0, 0, 320, 55), QStringLiteral("airInfoTopbg.png"));
    addImage(topHeader_, QRect(7, 9, 40, 40), QStringLiteral("Weather.png"));
    addLabel(topHeader_, QRect(54, 10, 259, 18), rec_ ? rec_->Name : QString(), 15, true)
        ->setObjectName(QStringLiteral("name"));
    addLabel(topHeader_, QRect(54, 28, 259, 15), place(rec_.get()), 12, false)
        ->setObjectName(QStringLiteral("place"));
    // Created empty; setTemperatureLabel() fills it below if a record is in hand, or later when
    // the fetch ends.
    ui::setTag(
        addLabel(topHeader_, kTemperatureFrame, QString(), 18, true, ui::TextAlignment::Center),
        kFeedTemperatureTag);
    addFlipButton(topHeader_, [this] { flipTemp(); });
    ui::setTag(addShadowStrip(v), kShadowTag);
    // The feed's readings are in Celsius, so this screen starts with the flag false, the opposite
    // of WeatherInfo.
    isTempF_ = false;
    setTemperatureLabel();
    // Without coordinates there is nothing to ask for.
    if (!weather_ && !url) addNoInfoLabel(v);
}

void TWeatherInfo::showTable() {
    // Reached from viewDidLoad() with a record in hand or from didEndParseTemp() after a fetch;
    // the table and its size watcher are created the first time only.
    if (!myTable_) {
        myTable_ = new ui::TableView(QRect(0, 55, 320, 361), ui::TableView::Style::Grouped, view());
        myTable_->setBackgroundColor(ui::groupTableViewBackgroundColor());
        myTable_->setRowHeight(60);
        myTable_->setDataSource(this);
        myTable_->setDelegate(this);
        myTable_->show();
        new FitUnderHeader(myTable_, view(), 361);
    }
    fitTable();
    // A table created after a fetch would cover the shadow strip, so the strip is raised again.
    // When viewDidLoad() calls this the strip does not exist yet, hence the test.
    if (QWidget* shadow = ui::viewWithTag(view(), kShadowTag)) shadow->raise();
    myTable_->reloadData();
}

void TWeatherInfo::fitTable() { fitUnderHeader(myTable_, view(), 361); }

void TWeatherInfo::setTemperatureLabel() {
    auto* label = ui::viewWithTag<ui::Label>(topHeader_, kFeedTemperatureTag);
    if (!label) return;
    // An empty or unusable reading clears the label and leaves no lone unit.
    label->setText(!weather_ || weather_->airTemp.isEmpty() || isNoValue(weather_->airTemp)
                       ? QString()
                       : weather_->airTemp + QStringLiteral(" °c"));
}

void TWeatherInfo::didEndParseTemp(bool any) {
    if (QWidget* l = ui::viewWithTag(view(), kLoadingTag)) l->hide();
    if (auto* s = ui::viewWithTag<ui::ActivityIndicator>(view(), kSpinnerTag)) {
        s->stopAnimating();
        s->hide();
    }
    // weather_ is null up to here, because a fetch starts only without a record. If nothing came
    // in, or nothing for this point, it stays null and the alert is shown in place of a table.
    if (any)
        weather_ =
            feed().recordFor(rec_ ? rec_->Longitude : QString(), rec_ ? rec_->Latitude : QString());
    if (!weather_) {
        ui::AlertView::alertMe(tr_(QStringLiteral("Network Unavailable")));
        return;
    }
    showTable();
    // The invisible button works during loading too, and a tap then flips the flag. Resetting it
    // makes the header and the rows start in Celsius together.
    isTempF_ = false;
    setTemperatureLabel();
}

void TWeatherInfo::flipTemp() {
    // Guards only the header's label. The flag flips and the rows reload regardless, so the daily
    // temperatures change unit even when the current one is missing.
    if (weather_ && !weather_->airTemp.isEmpty() && !isNoValue(weather_->airTemp)) {
        auto* label = ui::viewWithTag<ui::Label>(topHeader_, kFeedTemperatureTag);
        if (isTempF_) {
            label->setText(weather_->airTemp + QStringLiteral(" °C"));
        } else {
            // Converted from the record's text: "20" gives 20 * 1.8 + 32 = 68, written without
            // decimals like its source.
            const double c = QLocale::c().toDouble(weather_->airTemp);
            label->setText(convertedTemperature(c * 1.8 + 32, weather_->airTemp) +
                           QStringLiteral(" °F"));
        }
    }
    isTempF_ = !isTempF_;
    // The rows get their unit from temperatureText(), which reads the flag, so the reload has to
    // follow the flip.
    if (myTable_) myTable_->reloadData();
}

QString TWeatherInfo::temperatureText(const QString& value) const {
    // A missing or unusable reading leaves its place in the row empty. Otherwise "-12.8" in
    // Fahrenheit is 8.96, shown as "9.0 °F" with the one decimal of the source.
    if (value.isNull() || isNoValue(value)) return {};
    if (!isTempF_) return value + QStringLiteral(" °c");
    return convertedTemperature(QLocale::c().toDouble(value) * 1.8 + 32, value) +
           QStringLiteral(" °F");
}

void TWeatherInfo::viewWillAppear(bool) {
    ShowWebPage::prepare();  // the credit row opens the provider's site
    fitTable();
    // There is no table while the first fetch runs, or without coordinates.
    if (myTable_) {
        const ui::IndexPath sel = myTable_->indexPathForSelectedRow();
        if (sel.isValid()) myTable_->deselectRowAtIndexPath(sel, true);
    }
}

// Each day is a section of its own and the credit row is the last: five days fill sections 0 to 4
// and the credit is section 5.
int TWeatherInfo::numberOfSectionsInTableView(ui::TableView*) { return days() + 1; }

QString TWeatherInfo::titleForHeaderInSection(ui::TableView*, int section) {
    // Only the first three days carry a date. The second test keeps the credit section, and days a
    // short forecast lacks, from being looked up.
    if (section >= 3 || section >= days()) return {};
    return headerDate(weather_->weatherdayForecast->at(section)->date);
}

double TWeatherInfo::heightForFooterInSection(ui::TableView*, int section) {
    // The hint about switching units stands once, under the last day; the other sections give
    // their footer no height.
    return days() > 0 && section == days() - 1 ? 30 : 0;
}

QWidget* TWeatherInfo::viewForFooterInSection(ui::TableView*, int section) {
    auto* footer = new ui::View(QRect(0, 0, 300, 30));
    if (days() > 0 && section == days() - 1) {
        auto* hint = addLabel(footer, QRect(10, 0, 300, 30),
                              QStringLiteral("To switch between C & F, tap on the temperature."),
                              12, false, ui::TextAlignment::Center);
        hint->setObjectName(QStringLiteral("hint"));
        hint->setTextColor(Qt::gray);
    }
    return footer;
}

double TWeatherInfo::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    return p.section < days() ? 60 : 44;
}

ui::TableViewCell* TWeatherInfo::cellForRowAtIndexPath(ui::TableView* table,
                                                       const ui::IndexPath& p) {
    // The credit section comes after the days, so it must be handled before the section is used as
    // an index into the forecast. Its content never changes, so a reused cell is returned as it
    // is.
    if (p.section >= days()) {
        auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell2"));
        if (cell) return cell;
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Subtitle, QStringLiteral("Cell2"));
        cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
        cell->setBackgroundColor(Qt::white);
        auto* powered = addLabel(cell->contentView(), QRect(10, 0, 100, 44),
                                 QStringLiteral("Powered By"), 13, false);
        powered->setTextColor(Qt::gray);
        powered->setHighlightedTextColor(Qt::white);
        ui::setTag(powered, 5);
        ui::setTag(
            addImage(cell->contentView(), QRect(150, 10, 100, 23), QStringLiteral("foreca.png")),
            6);
        return cell;
    }
    auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell1"));
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Subtitle, QStringLiteral("Cell1"));
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        QWidget* c = cell->contentView();
        // The two captions are one text, spaced out to stand above the two temperature labels, so
        // moving those labels means adjusting the spaces too.
        auto* captions =
            addLabel(c, QRect(55, 10, 230, 20),
                     QStringLiteral("        Max Temp                Min Temp"), 13, false);
        captions->setTextColor(Qt::gray);
        ui::setTag(captions, 1);
        // Tag 2 is the maximum on the left and tag 3 the minimum on the right; the fill below
        // relies on that order.
        for (int tag : {2, 3}) {
            auto* l = addLabel(c, QRect(tag == 2 ? 68 : 193, 30, 100, 20), QString(), 20, true,
                               ui::TextAlignment::Center);
            l->setAdjustsFontSizeToFitWidth(true);
            ui::setTag(l, tag);
        }
        ui::setTag(addImage(c, QRect(5, 0, 60, 60), QString()), 4);
    }
    // The section is the day's index, and the row plays no part.
    const auto& day = weather_->weatherdayForecast->at(p.section);
    cellLabel(cell, 2)->setText(temperatureText(day->maxTemp));
    cellLabel(cell, 3)->setText(temperatureText(day->minTemp));
    ui::viewWithTag<ui::ImageView>(cell->contentView(), 4)
        ->setImageNamed(day->daySymbol.isEmpty() ? QString()
                                                 : day->daySymbol + QStringLiteral(".png"));
    return cell;
}

void TWeatherInfo::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& p) {
    // A tap on any day flips the unit, as the hint under the last day says. The reload inside
    // flipTemp() redraws the rows.
    if (p.section < days()) {
        flipTemp();
        return;
    }
    table->deselectRowAtIndexPath(p, true);
    auto* page = new ShowWebPage;
    page->setAirlineName(QStringLiteral("FORECA"));
    // The title and address are set before the push, because the page starts to load once it
    // shows.
    page->setShowURL(weatherSiteURL());
    if (navigationController()) navigationController()->pushViewController(page, true);
}

}  // namespace jl
