/*
 * Shows a found place with its numbers, address and directions, and a list screen that opens such
 * details. numberOfSectionsInTableView builds mapDict_, the section-to-kind table that the other
 * table methods and the touch handling read, so it has to run before them. Alongside,
 * FindCoreLocation reuses the run's stored position or starts a lookup: a fix goes to the
 * geocoder, whose address reloads the table. The two position texts then feed directionsURL.
 * Position callbacks hold guarded pointers, because the screen can be gone before they arrive.
 * PlaceDetailsMetrics carries the differences between phone and tablet.
 */
#include "airport/placedetails.h"

#include <QLocale>
#include <cmath>

#include "core/appstate.h"
#include "core/contactlinks.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/urlencode.h"
#include "platform/mapview/annotation.h"
#include "platform/system/openurl.h"
#include "platform/ui/actionsheet.h"
#include "platform/ui/editmenu.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "screenkit/dialling.h"
#include "screenkit/infochrome.h"
#include "screenkit/screenstate.h"
#include "services/location/positionservice.h"
#include "services/places/placessearch.h"
#include "services/services.h"

namespace jl {

using namespace airport;

namespace {

const QColor kTitleColour = ui::rgb(75, 96, 139);

// The static initializer runs once, on the first call, however often mapsBase asks. It must come
// before the value is read, so that the key has its default.
void registerPlaceDetailsDefaults() {
    static const bool once = [] {
        // The maps web site that draws the route; empty: the local stand-in.
        Deployment::registerDefaults({{QStringLiteral("maps/host"), QString()}});
        return true;
    }();
    (void)once;
}

// An empty setting falls back to the deployment's own base. Trailing slashes, however many, are
// reduced to exactly one.
QString mapsBase() {
    registerPlaceDetailsDefaults();
    const Deployment& d = Deployment::shared();
    const QString host = d.value(QStringLiteral("maps/host"));
    QString base = host.isEmpty() ? d.standinBase() : QStringLiteral("http://") + host;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QLatin1Char('/');
}

// A value for the maps query: everything but letters, digits, "-._~" and the
// separators the site reads (",", "@", "/", ":") escaped as UTF-8, so that no
// value adds a parameter.
QString escaped(const QString& value) {
    // An ampersand becomes %26 and an equals sign %3D, so a title such as "A&B" stays within its
    // own parameter.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, ",@/:"));
}

// A coordinate text of the answer read as a number and written again; none when
// it is no plain decimal within the range.
std::optional<QString> coordinate(const QVariant& v, double limit) {
    const QString t = v.toString().trimmed();
    if (t.isEmpty() || t.size() > 32) return std::nullopt;
    // Only ASCII digits, points and a leading sign pass, which keeps out exponents, "nan", "inf"
    // and digits of other scripts before the conversion sees them.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('.') ||
            (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            continue;
        return std::nullopt;
    }
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    // The limit is inclusive: with 90, "90" passes and "90.1" gives none.
    if (!ok || !std::isfinite(d) || std::fabs(d) > limit) return std::nullopt;
    // Writes the shortest form that reads back as the same number, so "48.500" becomes "48.5".
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Undoes percent escapes already in a record's text; escaped() would otherwise turn %20 into
// %2520.
QString unescapedUtf8(const QString& s) { return QUrl::fromPercentEncoding(s.toUtf8()); }

ui::Label* addCellLabel(QWidget* parent, const QRect& frame, double size, ui::TextAlignment align,
                        int tag) {
    auto* l = addLabel(parent, frame, QString(), size, true, align);
    ui::setTag(l, tag);
    return l;
}

}  // namespace

PlaceDetailsMetrics PlaceDetailsMetrics::forPhone() {
    PlaceDetailsMetrics m;
    m.background = ui::groupTableViewBackgroundColor();
    m.tableFrame = QRect(0, 65, 320, 351);
    return m;
}

// directionsAlways shows the Directions section even before a position is known, and copyNumbers
// makes a touched number row offer copying instead of dialling.
PlaceDetailsMetrics PlaceDetailsMetrics::forTablet() {
    PlaceDetailsMetrics m;
    m.background = ui::rgb(211, 213, 219);
    m.tableFrame = QRect(0, 55, 320, 361);
    m.tablet = true;
    m.directionsAlways = true;
    m.copyNumbers = true;
    return m;
}

// ---------------------------------------------------------------- the rules

QStringList DisplayViewController::numbersOfType(const QVariantMap& place, const QString& type) {
    QStringList out;
    for (const QVariant& v : place.value(QStringLiteral("phoneNumbers")).toList()) {
        const QVariantMap n = v.toMap();
        // The match is exact. An empty type selects the entries whose type is missing or empty,
        // and these are the ones listed as Phone. An entry of another type, such as "Fax", appears
        // in neither number section.
        if (n.value(QStringLiteral("type")).toString() == type)
            out << n.value(QStringLiteral("number")).toString();
    }
    return out;
}

// Numbers the sections without gaps and records the kind of each as text. A place with only Mobile
// numbers, shown with directions, gives 0 Mobile, 1 Address, 2 Directions; the Address section is
// always there.
QVariantMap DisplayViewController::sectionMap(const QVariantMap& place, bool directions) {
    QVariantMap map;
    int next = 0;
    auto add = [&](Kind k) { map.insert(QString::number(next++), QString::number(int(k))); };
    if (!numbersOfType(place, QString()).isEmpty()) add(Phone);
    if (!numbersOfType(place, QStringLiteral("Mobile")).isEmpty()) add(Mobile);
    add(Address);
    if (directions) add(Directions);
    return map;
}

QString DisplayViewController::addressText(const QVariantMap& place) {
    return place.value(QStringLiteral("addressLines")).toStringList().join(QStringLiteral(", "));
}

QString DisplayViewController::coordinatesText(const PositionFix& fix) {
    return geocode::coordinateText(fix.latitude) + QLatin1Char(',') +
           geocode::coordinateText(fix.longitude);
}

// Without a thoroughfare the whole text is empty, even if the locality is known. Otherwise empty
// parts are skipped, as in "Main St,Springfield" when there is no administrative area.
QString DisplayViewController::placemarkText(const geocode::Placemark& p) {
    if (p.thoroughfare.isEmpty()) return {};
    QStringList parts{p.thoroughfare};
    if (!p.locality.isEmpty()) parts << p.locality;
    if (!p.administrativeArea.isEmpty()) parts << p.administrativeArea;
    return parts.join(QLatin1Char(','));
}

std::optional<QUrl> DisplayViewController::directionsURL(const QVariantMap& place,
                                                         const QString& currentLocation,
                                                         const QString& currentLocationll) {
    // A route needs a start, so without any position text there is no URL, and
    // didSelectRowAtIndexPath then opens nothing.
    if (currentLocation.isEmpty() && currentLocationll.isEmpty()) return std::nullopt;
    const QString destination = places::placeTitle(place);
    QStringList area;
    const QString city = place.value(QStringLiteral("city")).toString();
    const QString region = place.value(QStringLiteral("region")).toString();
    if (!city.isEmpty()) area << unescapedUtf8(city);
    if (!region.isEmpty()) area << unescapedUtf8(region);
    QString daddr = escaped(destination) + QLatin1Char(',') + escaped(area.join(QLatin1Char(',')));
    const auto lat = coordinate(place.value(QStringLiteral("lat")), 90);
    const auto lng = coordinate(place.value(QStringLiteral("lng")), 180);
    if (lat && lng) daddr += QLatin1Char('@') + *lat + QLatin1Char(',') + *lng;
    // The device's coordinates are ours (coordinatesText of a fix), yet pass the same check.
    QString ll;
    const QStringList parts = currentLocationll.split(QLatin1Char(','));
    if (parts.size() == 2) {
        const auto a = coordinate(parts[0], 90), b = coordinate(parts[1], 180);
        // Both halves must pass, but their text is kept as it was formatted, apart from trimmed
        // blanks.
        if (a && b) ll = parts[0].trimmed() + QLatin1Char(',') + parts[1].trimmed();
    }
    // The start mirrors the destination, text before the @ and coordinates after it; with no
    // address known it is just "@48.1,11.5".
    const QString saddr = currentLocation.isEmpty()
                              ? QLatin1Char('@') + ll
                              : escaped(currentLocation) + QLatin1Char('@') + ll;
    QUrl url(mapsBase());
    // The values are already escaped, so the query is taken as encoded text.
    url.setQuery(QStringLiteral("z=0.03&saddr=") + saddr + QStringLiteral("&daddr=") + daddr,
                 QUrl::StrictMode);
    return url;
}

// ---------------------------------------------------------------- the screen

DisplayViewController::DisplayViewController(Services& services, const PlaceDetailsMetrics& metrics,
                                             QObject* parent)
    : ui::ViewController(parent), services_(services), metrics_(metrics) {
    if (metrics_.tablet) setPreferredSize(QSize(320, 416));
}

DisplayViewController::~DisplayViewController() {
    // A running lookup stops and a running geocoding is cancelled with the screen.
    locationManager_.reset();
    // A non-zero handle means a geocoding is still running, since placemarkFound sets it back to
    // 0.
    if (myGeocoder_) services_.position().geocoder().cancel(myGeocoder_);
}

IPadDisplayViewController::IPadDisplayViewController(Services& services, QObject* parent)
    : DisplayViewController(services, PlaceDetailsMetrics::forTablet(), parent) {}

// Reads the map made by the latest numberOfSectionsInTableView; a section not in it gives -1,
// which the switches treat as default.
int DisplayViewController::kindOfSection(int section) const {
    const QVariant v = mapDict_.value(QString::number(section));
    return v.isValid() ? v.toString().toInt() : -1;
}

void DisplayViewController::viewDidLoad() {
    setTitle(tr_(QStringLiteral("Details")));
    QWidget* v = view();
    if (!metrics_.tablet) {
        // On the phone the position comes first, because a stored one is filled in at once and the
        // Directions section can depend on it when the table is first loaded.
        currentLocation_.clear();
        currentLocationll_.clear();
        FindCoreLocation();
    }
    ui::setBackgroundColor(v, metrics_.background);
    myTableView_ = new ui::TableView(metrics_.tableFrame, ui::TableView::Style::Grouped, v);
    myTableView_->setBackgroundColor(metrics_.background);
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    myTableView_->reloadData();
    myTableView_->flashScrollIndicators();
    addHeader();
    if (metrics_.tablet) FindCoreLocation();
}

void DisplayViewController::addHeader() {
    auto* header = new ui::View(QRect(0, 0, 320, 55), view());
    addImage(header, QRect(0, 0, 320, 55), QStringLiteral("airInfoTopbg.png"));
    addShadowStrip(view());
    addImage(header, QRect(10, 9, 40, 40), selectedImageName_)
        ->setObjectName(QStringLiteral("categoryIcon"));
    addLabel(header, QRect(60, 0, 250, 55),
             dict_.value(QStringLiteral("titleNoFormatting")).toString(), 15, true)
        ->setObjectName(QStringLiteral("title"));
    // The table was added earlier; raising the header keeps it above both the table and the shadow
    // strip.
    header->raise();
}

void DisplayViewController::viewDidAppear(bool) {
    if (myTableView_) myTableView_->flashScrollIndicators();
}

void DisplayViewController::viewWillDisappear(bool) {
    // The menu is a shared object and would otherwise stay up after this screen has gone.
    ui::MenuController::shared().setMenuVisible(false);
}

bool DisplayViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return metrics_.tablet || o == ui::InterfaceOrientation::Portrait;
}

// ---- table

int DisplayViewController::numberOfSectionsInTableView(ui::TableView*) {
    // Without directionsAlways the section appears once a position text exists, which is why
    // placemarkFound reloads the table.
    const bool directions =
        metrics_.directionsAlways || !currentLocation_.isEmpty() || !currentLocationll_.isEmpty();
    mapDict_ = sectionMap(dict_, directions);
    return int(mapDict_.size());
}

int DisplayViewController::numberOfRowsInSection(ui::TableView*, int section) {
    // The address takes a caption row and a text row; every other kind puts all it has into one.
    return kindOfSection(section) == Address ? 2 : 1;
}

double DisplayViewController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    switch (kindOfSection(p.section)) {
        case Phone:
            // Number k sits at 20 * k + 5 and is 30 high. Three numbers give a row of 80, the last
            // one ending at 75.
            return 20.0 * double(numbersOfType(dict_, QString()).size()) + 20;
        case Mobile:
            return 20.0 * double(numbersOfType(dict_, QStringLiteral("Mobile")).size()) + 20;
        case Address: {
            if (p.row == 0) return 44;
            const QString text = addressText(dict_);
            const int h =
                text.isEmpty()
                    ? 0
                    : std::min(300, ui::sizeWithFont(text, ui::systemFont(12, true), 190).height());
            // The text starts 12 below the top, and the 25 covers that and the space under it.
            // cellForRowAtIndexPath measures the text the same way, so a change of font, width or
            // limit belongs in both.
            return h + 25;
        }
        default:
            return 44;
    }
}

QString DisplayViewController::titleForHeaderInSection(ui::TableView*, int section) {
    if (!metrics_.tablet) return {};
    return section == 0 ? QStringLiteral("  ") : QString();
}

double DisplayViewController::heightForHeaderInSection(ui::TableView*, int) {
    return metrics_.tablet ? 20 : -1;
}

// Tag 1 is the title and tag 2 the icon, except in an Address cell, where tag 2 is the text label.
// Numbers are added later under tags from 11 on. An unknown identifier gives null;
// cellForRowAtIndexPath asks only for the four handled here.
ui::TableViewCell* DisplayViewController::tableviewCellWithReuseIdentifier(const QString& id) {
    auto* cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, id);
    QWidget* c = cell->contentView();
    if (id == QLatin1String("PhoneNum") || id == QLatin1String("MobileNum")) {
        addCellLabel(c, QRect(50, 5, 50, 30), 12, ui::TextAlignment::Center, 1)
            ->setTextColor(kTitleColour);
        auto* icon = new ui::ImageView(QRect(5, 4, 32, 32), QString(), c);
        ui::setTag(icon, 2);
        return cell;
    }
    if (id == QLatin1String("Address")) {
        auto* l = addCellLabel(c, QRect(50, 12, 240, 20), 12, ui::TextAlignment::Left, 2);
        l->setNumberOfLines(0);
        l->setAdjustsFontSizeToFitWidth(true);
        return cell;
    }
    if (id == QLatin1String("Directions")) {
        addCellLabel(c, QRect(50, 5, 200, 30), 12, ui::TextAlignment::Left, 1)
            ->setTextColor(kTitleColour);
        auto* icon = new ui::ImageView(QRect(5, 5, 32, 32), QString(), c);
        ui::setTag(icon, 2);
        return cell;
    }
    delete cell;
    return nullptr;
}

ui::TableViewCell* DisplayViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                                const ui::IndexPath& p) {
    const int kind = kindOfSection(p.section);
    // The caption row of the address shares the Directions layout, an icon with a title.
    QString id;
    if (kind == Phone)
        id = QStringLiteral("PhoneNum");
    else if (kind == Mobile)
        id = QStringLiteral("MobileNum");
    else if (kind == Address && p.row == 1)
        id = QStringLiteral("Address");
    else
        id = QStringLiteral("Directions");
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(id);
    if (!cell) {
        cell = tableviewCellWithReuseIdentifier(id);
        if (kind == Address && p.row == 0)
            cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    }
    QWidget* c = cell->contentView();
    auto* title = ui::viewWithTag<ui::Label>(c, 1);
    auto* icon = ui::viewWithTag<ui::ImageView>(c, 2);
    if (kind == Phone || kind == Mobile) {
        const bool mobile = kind == Mobile;
        title->setText(tr_(mobile ? QStringLiteral("Mobile") : QStringLiteral("Phone")));
        icon->setImageNamed(mobile ? QStringLiteral("mobile.png") : QStringLiteral("call.png"));
        // One label per number, one under the other.
        for (int k = 0; QWidget* old = ui::viewWithTag(c, 11 + k); ++k) delete old;
        const QStringList numbers =
            numbersOfType(dict_, mobile ? QStringLiteral("Mobile") : QString());
        // A reused cell may have held more numbers, so the old labels were deleted above.
        // Consecutive tags matter: that loop stops at the first tag it does not find.
        for (int k = 0; k < numbers.size(); ++k) {
            auto* n = addCellLabel(c, QRect(120, 20 * k + 5, 150, 30), 14, ui::TextAlignment::Left,
                                   11 + k);
            n->setText(numbers[k]);
            // A child added to a cell already on screen stays hidden without this.
            n->show();
        }
    } else if (kind == Address && p.row == 1) {
        const QString text = addressText(dict_);
        auto* l = ui::viewWithTag<ui::Label>(c, 2);
        const int h =
            text.isEmpty()
                ? 0
                : std::min(300, ui::sizeWithFont(text, ui::systemFont(12, true), 190).height());
        ui::setFrame(l, QRect(50, 12, 240, h));
        l->setText(text);
    } else if (kind == Address) {
        title->setText(tr_(QStringLiteral("Address")));
        icon->setImageNamed(QStringLiteral("map.png"));
    } else {
        title->setText(tr_(QStringLiteral("Directions")));
        icon->setImageNamed(QStringLiteral("Directions.png"));
    }
    return cell;
}

// ---- rows touched

void DisplayViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& p) {
    table->deselectRowAtIndexPath(p, true);
    switch (kindOfSection(p.section)) {
        case Phone:
        case Mobile: {
            const bool mobile = kindOfSection(p.section) == Mobile;
            if (metrics_.copyNumbers) {
                // Remembers what copy() is to take, as the menu calls back without naming a row: 1
                // for phone numbers, 2 for mobile, 3 for the address.
                copySelection_ = mobile ? 2 : 1;
                showEditMenu(p);
            } else {
                ConnectTocall(mobile ? QStringLiteral("Mobile") : QString());
            }
            return;
        }
        case Address:
            // Only the text row can be copied; the caption row does nothing.
            if (p.row == 1) {
                copySelection_ = 3;
                showEditMenu(p);
            }
            return;
        case Directions: {
            destinationAddress_ = places::placeTitle(dict_);
            if (const auto url = directionsURL(dict_, currentLocation_, currentLocationll_))
                openURLOrSay(*url);
            return;
        }
        default:
            return;
    }
}

// A single number is dialled at once, several are offered on a sheet. The touched section exists
// only if the place has such numbers, so there is at least one.
void DisplayViewController::ConnectTocall(const QString& type) {
    const QStringList numbers = numbersOfType(dict_, type);
    if (numbers.size() == 1) {
        dialOrSay(numbers.front());
        return;
    }
    auto* sheet = new ui::ActionSheet(QString(), this);
    for (const QString& n : numbers) sheet->addButtonWithTitle(n);
    // Added last, so the cancel button follows the numbers and its index tells the callback not to
    // dial.
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(tr_(QStringLiteral("cancel"))));
    QPointer<ui::ActionSheet> s = sheet;
    sheet->setCallback([s](int index, bool) {
        if (!s) return;
        if (index != s->cancelButtonIndex()) {
            dialOrSay(s->buttonTitleAtIndex(index));
        }
        // Deleted later, since the sheet is still running this callback.
        s->deleteLater();
    });
    sheet->showInView(view());
}

void DisplayViewController::showEditMenu(const ui::IndexPath& p) {
    if (!myTableView_) return;
    ui::MenuController& menu = ui::MenuController::shared();
    QRect r = myTableView_->rectForRowAtIndexPath(p);
    // Turns the row's place in the scrolled content into one in the visible area: a row at 400,
    // scrolled by 150, lies at 250.
    r.translate(-myTableView_->contentOffset());
    menu.setTargetRect(r, myTableView_->viewport());
    QPointer<DisplayViewController> self(this);
    menu.setCopyAction([self] {
        if (self) self->copy();
    });
    menu.setMenuVisible(true, true);
}

void DisplayViewController::copy() {
    // The phone copies only the address; the tablet what its last touched row shows.
    const int what = metrics_.copyNumbers ? copySelection_ : 3;
    if (what == 1 || what == 2) {
        QString text;
        // Each number ends with a line break, the last one included.
        for (const QString& n :
             numbersOfType(dict_, what == 2 ? QStringLiteral("Mobile") : QString()))
            text += n + QLatin1Char('\n');
        ui::setPasteboardString(text);
    } else if (what == 3) {
        ui::setPasteboardString(addressText(dict_));
    }
}

// ---- the device's position

geocode::Placemark DisplayViewController::placemarkOf(const map::Placemark& p) {
    // The keys must be the ones placemarkFound stores, or a later screen would get empty texts.
    const QVariantMap& a = p.addressDictionary();
    return {a.value(QStringLiteral("Thoroughfare")).toString(),
            a.value(QStringLiteral("City")).toString(),
            a.value(QStringLiteral("State")).toString()};
}

void DisplayViewController::FindCoreLocation() {
    PositionService& position = services_.position();
    // The run's position, once a screen has found it and its address.
    const auto& location = screenState().currLocation;
    const auto& placemark = screenState().currPlacemark;
    // Both are needed: a position stored without its address does not spare this screen a lookup.
    if (location && placemark) {
        currentLocationll_ = coordinatesText({location->latitude, location->longitude, {}});
        currentLocation_ = placemarkText(placemarkOf(*placemark));
        return;
    }
    if (PositionService::lookupsRefused()) return;
    QPointer<DisplayViewController> self(this);
    // The member keeps the lookup alive and ends it with the screen; fixFound takes its presence
    // as the sign that a fix is still awaited.
    locationManager_ = position.startLookup({[self](const PositionFix& f) {
                                                 if (self) self->fixFound(f);
                                             },
                                             [self](PositionSource::Error e) {
                                                 if (self) self->lookupFailed(e);
                                             }});
}

void DisplayViewController::dropLookup() {
    // The lookup is in the middle of telling us: it goes once that is over.
    if (!locationManager_) return;
    locationManager_->stop();
    // Ownership passes from the smart pointer to the event loop; deleting at once would destroy
    // the object whose callback is still on the stack.
    locationManager_.release()->deleteLater();
}

void DisplayViewController::fixFound(const PositionFix& fix) {
    // The first fix ends the lookup, so another one arriving afterwards is ignored.
    if (!locationManager_) return;
    dropLookup();
    // Stored before geocoding starts, as placemarkFound reads the position back from there.
    screenState().currLocation = GeoLocation(fix.latitude, fix.longitude);
    currentLocationll_ = coordinatesText(fix);
    QPointer<DisplayViewController> self(this);
    myGeocoder_ = services_.position().geocoder().start(
        fix.latitude, fix.longitude, [self](const std::optional<geocode::Placemark>& p) {
            if (self) self->placemarkFound(p);
        });
}

void DisplayViewController::lookupFailed(PositionSource::Error error) {
    if (error == PositionSource::Error::Denied) PositionService::recordDenial();
    dropLookup();
}

void DisplayViewController::placemarkFound(const std::optional<geocode::Placemark>& p) {
    myGeocoder_ = 0;
    // Without an address the coordinates still serve as the start of a route, but no placemark is
    // stored.
    if (!p) return;
    currentLocation_ = placemarkText(*p);
    const GeoLocation at = screenState().currLocation.value_or(GeoLocation());
    screenState().currPlacemark = std::make_shared<map::Placemark>(
        map::Coordinate{at.latitude, at.longitude},
        QVariantMap{{QStringLiteral("Thoroughfare"), p->thoroughfare},
                    {QStringLiteral("City"), p->locality},
                    {QStringLiteral("State"), p->administrativeArea}});
    // Lets a Directions section that waited for a position appear.
    if (myTableView_) myTableView_->reloadData();
}

// ---------------------------------------------------------------- the list

ListViewController::ListViewController(Services& services, QObject* parent)
    : ui::ViewController(parent), services_(services) {
    setPreferredSize(QSize(320, 416));
}

void ListViewController::viewDidLoad() {
    setTitle(selectedCatgry_);
    table_ = new ui::TableView(QRect(0, 0, 320, 416), ui::TableView::Style::Plain, view());
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->reloadData();
    table_->flashScrollIndicators();
}

void ListViewController::viewWillAppear(bool) { setPreferredSize(QSize(320, 416)); }

void ListViewController::viewDidAppear(bool) {
    if (!table_) return;
    const ui::IndexPath selected = table_->indexPathForSelectedRow();
    // Returning from the details clears the row that led there.
    if (selected.isValid()) table_->deselectRowAtIndexPath(selected, true);
}

ui::TableViewCell* ListViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                             const ui::IndexPath& p) {
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("Cell"));
        cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
        cell->textLabel()->setFontSize(14, true);
        cell->textLabel()->setTextColor(Qt::black);
    }
    cell->textLabel()->setText(places::placeTitle(List_.value(p.row)));
    return cell;
}

void ListViewController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    if (p.row < 0 || p.row >= List_.size() || !navigationController()) return;
    auto* details = new IPadDisplayViewController(services_);
    // The details screen's viewDidLoad reads the picture name and the place, so they are set
    // before the push.
    details->setSelectedImageName(selectedImageName_);
    details->setSelectedCatgry(selectedCatgry_);
    details->setDict(List_.at(p.row));
    navigationController()->pushViewController(details, true);
}

}  // namespace jl
