/*
 * Fills three table screens from records handed in before they load: an airport's address and
 * codes, an airline's contact points, and an airport's delays. Each viewDidLoad builds the table
 * and header and then reloads; the table asks back for sections, rows, heights and cells. Cells
 * are reused, so their labels are made once, found again by tag, and filled anew for each row. A
 * screen without content puts a notice label over its table. Where row heights follow the text,
 * the label frames inside the cells use the same measurements, and both must change together.
 */
#include "airport/infoscreens.h"

#include "airport/showwebpage.h"
#include "core/answerrecords.h"
#include "core/codelookups.h"
#include "core/contactlinks.h"
#include "platform/foundation/strings.h"
#include "platform/system/openurl.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "screenkit/dialling.h"
#include "screenkit/infochrome.h"

namespace jl {

using namespace airport;

namespace {

ui::TableView* groupedTable(QWidget* parent, const QRect& frame, const QColor& background) {
    auto* t = new ui::TableView(frame, ui::TableView::Style::Grouped, parent);
    t->setBackgroundColor(background);
    return t;
}

// A reused cell comes back with the labels it was given earlier, so callers that add labels do so
// only when the one tagged 1 is absent.
ui::TableViewCell* plainCell(ui::TableView* table, const QString& id) {
    if (auto* c = table->dequeueReusableCellWithIdentifier(id)) return c;
    auto* c = new ui::TableViewCell(ui::TableViewCell::Style::Default, id);
    c->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    return c;
}

// The labels a cell was built with, found by tag.
ui::Label* label(ui::TableViewCell* cell, int tag) {
    return ui::viewWithTag<ui::Label>(cell->contentView(), tag);
}

}  // namespace

// ---- AirportInfo

AirportInfo::AirportInfo(QObject* parent) : ui::ViewController(parent) {}

void AirportInfo::viewDidLoad() {
    setTitle(tr_(QStringLiteral("AirportInfo")));
    QWidget* v = view();
    ui::setBackgroundColor(v, ui::groupTableViewBackgroundColor());
    // The table's container is added before the header and shadow strip, because later siblings
    // are drawn on top and the strip has to cover the first 7 points of the table.
    auto* container = new ui::View(QRect(0, 55, 320, 361), v);
    ui::setBackgroundColor(container, ui::groupTableViewBackgroundColor());
    myTable_ = groupedTable(container, QRect(0, 0, 320, 361), ui::groupTableViewBackgroundColor());
    myTable_->setDataSource(this);
    myTable_->setDelegate(this);
    addHeaderBackground(v);
    addShadowStrip(v);
    addImage(v, QRect(10, 9, 40, 40), QStringLiteral("Info.png"));
    addLabel(v, QRect(60, 0, 250, 55), rec_ ? rec_->Name : QString(), 15, true)
        ->setObjectName(QStringLiteral("name"));
    // An airport the answer held no record of: nothing to show.
    if (!rec_) addNoInfoLabel(v);
    myTable_->reloadData();
}

// The information section always has the IATA row and adds one for each of the other two codes
// that is present. With no record, one row with an empty value stays.
int AirportInfo::numberOfRowsInSection(ui::TableView*, int section) {
    if (section == 0) return 1;
    if (!rec_) return 1;
    return 1 + (rec_->ICAOCode.isEmpty() ? 0 : 1) + (rec_->FAACode.isEmpty() ? 0 : 1);
}

QString AirportInfo::titleForHeaderInSection(ui::TableView*, int section) {
    return tr_(section == 0 ? QStringLiteral("Address") : QStringLiteral("Information"));
}

ui::TableViewCell* AirportInfo::cellForRowAtIndexPath(ui::TableView* table,
                                                      const ui::IndexPath& p) {
    // Used when there is no record, so that the cells below fill with empty texts; it must outlive
    // the reference a.
    const AggregatedAirport empty;
    const AggregatedAirport& a = rec_ ? *rec_ : empty;
    if (p.section == 0) {
        auto* cell = plainCell(table, QStringLiteral("Address"));
        if (!label(cell, 1)) {
            QWidget* c = cell->contentView();
            ui::setTag(addLabel(c, QRect(20, 0, 280, 35), QString(), 14, true), 1);
            ui::setTag(addLabel(c, QRect(20, 30, 200, 25), QString(), 14, true), 2);
            ui::setTag(addLabel(c, QRect(20, 55, 200, 20), QString(), 14, true), 3);
        }
        label(cell, 1)->setText(a.Name);
        // City and state join as "Boston,MA"; without a state the city stands alone, with no
        // trailing comma.
        label(cell, 2)->setText(a.StateCode.isEmpty() ? a.City : a.City + u',' + a.StateCode);
        label(cell, 3)->setText(a.PostalCode.isEmpty() ? a.CountryCode
                                                       : a.CountryCode + u',' + a.PostalCode);
        return cell;
    }
    auto* cell = plainCell(table, QStringLiteral("Code"));
    if (!label(cell, 1)) {
        QWidget* c = cell->contentView();
        ui::setTag(addLabel(c, QRect(20, 5, 100, 35), QString(), 14, true), 1);
        ui::setTag(
            addLabel(c, QRect(220, 5, 50, 35), QString(), 14, true, ui::TextAlignment::Right), 2);
    }
    QString name, value;
    // Row 1 is the ICAO code when there is one, otherwise the FAA code moves up to it. With both
    // present FAA is row 2, in step with numberOfRowsInSection.
    if (p.row == 0) {
        name = QStringLiteral("IATACode"), value = a.AirportCode;
    } else if (p.row == 1 && !a.ICAOCode.isEmpty()) {
        name = QStringLiteral("ICAOCode"), value = a.ICAOCode;
    } else {
        name = QStringLiteral("FAACode"), value = a.FAACode;
    }
    label(cell, 1)->setText(tr_(name));
    label(cell, 2)->setText(value);
    return cell;
}

// ---- AirlineInfo

AirlineInfo::AirlineInfo(QObject* parent) : ui::ViewController(parent) {
    setPreferredSize(QSize(320, 416));
}

// A country code without a known name can give an empty text here although the point still counts
// as situated; cellForRowAtIndexPath then shows the bare code.
QString AirlineInfo::situationText(const AirlineContactPoint& point) {
    if (!point.ContactingSituation.isEmpty()) return point.ContactingSituation;
    if (point.CountryCode.isEmpty()) return {};
    return AirportCodes::getCountryName(point.CountryCode);
}

void AirlineInfo::viewDidLoad() {
    QWidget* v = view();
    auto* container = new ui::View(QRect(0, 0, 320, 460), v);
    ui::setBackgroundColor(container, Qt::white);
    myTable_ = groupedTable(container, QRect(0, 55, 320, 360), Qt::transparent);
    myTable_->setDataSource(this);
    myTable_->setDelegate(this);
    setTitle(tr_(QStringLiteral("AirlineInfo")));
    addHeaderBackground(v);
    addShadowStrip(v);
    auto* name =
        addLabel(v, QRect(20, 5, 280, 45), airline_ ? airline_->Name : QString(), 18, true);
    name->setObjectName(QStringLiteral("name"));
    name->setTextColor(ui::rgb(0, 54, 129, 0.8));
    if (!airline_ || !airline_->AirlineContactObj || airline_->AirlineContactObj->isEmpty())
        addNoInfoLabel(v);
    myTable_->reloadData();
}

void AirlineInfo::viewWillAppear(bool) {
    setPreferredSize(QSize(320, 416));
    // A web address among the points opens in the web page.
    if (!airline_ || !airline_->AirlineContactObj) return;
    // One web address is enough to prepare the page, so the search ends at the first. A missing
    // contact or point is passed over.
    for (const auto& contact : *airline_->AirlineContactObj)
        if (contact && contact->AirlineContactPtObj)
            for (const auto& pt : *contact->AirlineContactPtObj)
                if (pt && pt->Type.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0) {
                    ShowWebPage::prepare();
                    return;
                }
}

// No contacts still means one section, and numberOfRowsInSection answers 0 for it, so the table is
// empty under the notice.
int AirlineInfo::numberOfSectionsInTableView(ui::TableView*) {
    if (!airline_ || !airline_->AirlineContactObj || airline_->AirlineContactObj->isEmpty())
        return 1;
    return int(airline_->AirlineContactObj->size());
}

int AirlineInfo::numberOfRowsInSection(ui::TableView*, int section) {
    if (!airline_ || !airline_->AirlineContactObj) return 0;
    const auto& contacts = *airline_->AirlineContactObj;
    if (section >= contacts.size() || !contacts[section]->AirlineContactPtObj) return 0;
    return int(contacts[section]->AirlineContactPtObj->size());
}

QString AirlineInfo::titleForHeaderInSection(ui::TableView*, int section) {
    if (!airline_ || !airline_->AirlineContactObj) return {};
    const auto& contacts = *airline_->AirlineContactObj;
    return section < contacts.size() ? contacts[section]->Description : QString();
}

// The record behind a row, or null when the airline, the section or the row is missing. Height,
// cell and touch handling all go through it, so each has to cope with null.
std::shared_ptr<const AirlineContactPoint> AirlineInfo::point(const ui::IndexPath& p) const {
    if (!airline_ || !airline_->AirlineContactObj) return nullptr;
    const auto& contacts = *airline_->AirlineContactObj;
    if (p.section >= contacts.size() || !contacts[p.section]->AirlineContactPtObj) return nullptr;
    const auto& points = *contacts[p.section]->AirlineContactPtObj;
    return p.row < points.size() ? points[p.row] : nullptr;
}

namespace {
// Decides the cell layout: a point with a situation or a country code gets a text block above its
// type and value line. The country code alone is enough, even if no name is found for it.
bool situated(const AirlineContactPoint& pt) {
    return !pt.ContactingSituation.isEmpty() || !pt.CountryCode.isEmpty();
}
// Font size 12 and width 250 are those of the situation label; a difference would let the text and
// its row height drift apart.
int situationHeight(const QString& text) {
    return ui::sizeWithFont(text, ui::systemFont(12), 250).height();
}
}  // namespace

double AirlineInfo::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    const auto pt = point(p);
    if (!pt || !situated(*pt)) return 44;
    const QString text = situationText(*pt);
    // The text block is at most 600 high; an empty text counts as 15, which leaves room for the
    // country code shown instead.
    int h = text.isEmpty() ? 15 : std::min(600, situationHeight(text));
    if (h < 10) h = 15;
    // The type and value line starts at h + 6 and is 30 high. A text 30 high gives a row of 70,
    // with that line from 36 to 66.
    return h + 40;
}

ui::TableViewCell* AirlineInfo::cellForRowAtIndexPath(ui::TableView* table,
                                                      const ui::IndexPath& p) {
    const auto pt = point(p);
    if (!pt) return new ui::TableViewCell;
    const bool sit = situated(*pt);
    // Two identifiers keep the layouts apart: only a Situated cell has the label tagged 1, and a
    // Plain cell keeps the label positions it was built with.
    const QString id = sit ? QStringLiteral("Situated") : QStringLiteral("Plain");
    auto* cell = table->dequeueReusableCellWithIdentifier(id);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, id);
        QWidget* c = cell->contentView();
        if (sit) {
            cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
            auto* s = addLabel(c, QRect(45, 5, 250, 20), QString(), 12, false);
            s->setNumberOfLines(10);
            s->setWordWrap(true);
            s->setTextColor(Qt::gray);
            ui::setTag(s, 1);
        }
        ui::setTag(addImage(c, QRect(5, 7, 28, 28), QString()), 2);
        auto* type = addLabel(c, QRect(45, 5, 75, 30), QString(), 12, true);
        type->setTextColor(QColor::fromRgbF(0.054f, 0.108f, 0.455f, 0.8f));
        ui::setTag(type, 3);
        ui::setTag(addLabel(c, QRect(92, 5, 190, 30), QString(), 14, true), 4);
    }
    // Lower case makes the type comparison ignore case; the label below still looks up its text by
    // the type as written.
    const QString t = pt->Type.toLower();
    auto* icon = ui::viewWithTag<ui::ImageView>(cell->contentView(), 2);
    // Set for every type, as a reused cell may still hold another row's icon.
    icon->setImageNamed(t == QLatin1String("url") ? QStringLiteral("website.png")
                        : t == QLatin1String("phone") || t == QLatin1String("fax")
                            ? QStringLiteral("call.png")
                            : QString());
    label(cell, 3)->setText(t == QLatin1String("url") ? tr_(QStringLiteral("Web")) : tr_(pt->Type));
    label(cell, 4)->setText(pt->Value);
    if (sit) {
        QString text = situationText(*pt);
        if (text.isEmpty()) text = pt->CountryCode;
        const int h = std::min(600, situationHeight(text));
        auto* s = label(cell, 1);
        s->setText(text);
        // The positions are set each time because a reused cell carries those of its former text.
        s->setGeometry(45, 5, 250, h);
        icon->move(5, (h + 6) / 2);
        label(cell, 3)->move(45, h + 6);
        label(cell, 4)->move(92, h + 6);
    }
    return cell;
}

// Web and phone rows act; a fax row shares the call icon but only loses its selection.
void AirlineInfo::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& p) {
    table->deselectRowAtIndexPath(p, true);
    const auto pt = point(p);
    if (!pt) return;
    const QString t = pt->Type.toLower();
    if (t == QLatin1String("url")) {
        // The shared record keeps its value; only http and https open.
        const auto url = links::webURL(pt->Value);
        if (!url) return;
        auto* page = new ShowWebPage;
        page->setShowURL(*url);
        page->setAddressFromAnswer(true);
        page->setAirlineName(airline_ ? airline_->Name : QString());
        if (navigationController()) navigationController()->pushViewController(page, true);
    } else if (t == QLatin1String("phone")) {
        dialOrSay(pt->Value);
    }
}

// ---- DelayInfo

DelayInfo::DelayInfo(QObject* parent) : ui::ViewController(parent) {}

// Empty descriptions are left out, so the list's size is the number of sections and its index the
// section number.
QStringList DelayInfo::descriptions() const {
    QStringList d;
    if (!airport_) return d;
    if (!airport_->GeneralDepartureDelayDescription.isEmpty())
        d << airport_->GeneralDepartureDelayDescription;
    if (!airport_->GeneralArrivalDelayDescription.isEmpty())
        d << airport_->GeneralArrivalDelayDescription;
    return d;
}

void DelayInfo::viewDidLoad() {
    // Whichever setter was used, both members end up set: the header reads rec_, while the table
    // and its titles read airport_.
    if (!airport_) airport_ = rec_;
    if (!rec_) rec_ = airport_;
    QWidget* v = view();
    ui::setBackgroundColor(v, ui::groupTableViewBackgroundColor());
    myTable_ = groupedTable(v, QRect(0, 55, 320, 361), ui::groupTableViewBackgroundColor());
    myTable_->setDataSource(this);
    myTable_->setDelegate(this);
    auto* header = new ui::View(QRect(0, 0, 320, 55), v);
    addHeaderBackground(header);
    addShadowStrip(v);
    addImage(header, QRect(7, 9, 40, 40), QStringLiteral("Delays.png"));
    addLabel(header, QRect(54, 10, 259, 18), rec_ ? rec_->Name : QString(), 15, true)
        ->setObjectName(QStringLiteral("name"));
    addLabel(header, QRect(54, 28, 259, 15),
             rec_ ? rec_->City + QStringLiteral(", ") + rec_->CountryCode : QString(), 12, false)
        ->setObjectName(QStringLiteral("place"));
    setTitle(tr_(QStringLiteral("Delay Info")));
    // Only an airport without any delay has nothing to show.
    if (descriptions().isEmpty()) addNoInfoLabel(v);
    myTable_->reloadData();
}

void DelayInfo::viewWillAppear(bool) {
    if (myTable_) myTable_->flashScrollIndicators();
}

int DelayInfo::numberOfSectionsInTableView(ui::TableView*) { return int(descriptions().size()); }

// With arrival delays only, these are section 0, so the first section is named for departures only
// if a departure text exists.
QString DelayInfo::titleForHeaderInSection(ui::TableView*, int section) {
    const bool departures = airport_ && !airport_->GeneralDepartureDelayDescription.isEmpty();
    return tr_(section == 0 && departures ? QStringLiteral("DepartureDelays")
                                          : QStringLiteral("ArrivalDelays"));
}

// Must measure as cellForRowAtIndexPath does, with the same font size, width and limit. A text 32
// high gives a row of 52. A section out of range yields an empty text and a height of 20.
double DelayInfo::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    return 20 + textHeight(descriptions().value(p.section), 13, 280, 820);
}

ui::TableViewCell* DelayInfo::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& p) {
    auto* cell = plainCell(table, QStringLiteral("Delay"));
    if (!label(cell, 1)) {
        auto* l = addLabel(cell->contentView(), QRect(10, 4, 280, 44), QString(), 13, false);
        l->setNumberOfLines(0);
        l->setWordWrap(true);
        ui::setTag(l, 1);
    }
    const QString text = descriptions().value(p.section);
    auto* l = label(cell, 1);
    l->setText(text);
    l->setGeometry(10, 4, 280, textHeight(text, 13, 280, 820) + 20);
    return cell;
}

}  // namespace jl
