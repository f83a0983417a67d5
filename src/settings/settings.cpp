/*
 * Fills the grouped settings table and acts on taps in it: data sync, map style, the two sharing
 * accounts, support, sources and related products. The table works with string ids instead of
 * positions, because the alert section "8" sits on top only while a push token is stored.
 * numberOfSectionsInTableView writes the position-to-id map mySections_, so it has to run before
 * the methods that ask sectionId. Choices live in UserDefaults and the cells read them back, so an
 * action writes its value first and then reloads or repaints the row. Signing in to a sharing
 * account ends outside this class; facebookPath_ and ReloadTable carry the row across that gap.
 */
#include "settings/settings.h"

#include <QEvent>

#include "platform/foundation/device.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/mailoutbox.h"
#include "platform/system/openurl.h"
#include "platform/system/sharekit.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "screenkit/screenmakers.h"
#include "services/calendar/flightcalendar.h"
#include "services/services.h"
#include "services/sharing/flightshare.h"
#include "services/sharing/sharers.h"
#include "settings/calendarsettingview.h"
#include "settings/notificationsettings.h"
#include "settings/plenkosetview.h"
#include "settings/tripitsettingview.h"

namespace jl {

namespace {

// The presence of this key alone decides whether the alert section is shown; its value is not read
// here.
const QString kToken = QStringLiteral("APNSDeviceToken");
// Holds the chosen row plus one: 1, 2 or 3 for rows 0, 1 and 2. That leaves 0, which is what an
// unset integer reads as, free to mean that nothing has been chosen yet.
const QString kMapStyle = QStringLiteral("SelectMapStyle");
const QColor kFooterColour(76, 86, 108);
const QColor kLinkColour = QColor::fromRgbF(0.090f, 0.302f, 0.557f);

bool isTablet() { return DeviceProfile::current().isTablet(); }

// The store pages and the web site open only over https (the configured web
// site may also be plain http).
bool opensSafely(const QUrl& url, bool allowHttp) {
    // A relative or empty address has no host and is refused, so a missing setting opens nothing.
    // With allowHttp false an http address is refused as well, and other schemes are refused in
    // both cases.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || (allowHttp && scheme == QLatin1String("http")));
}

// The label belongs to its parent widget. Tag 0 means untagged, so a label that must be found
// again in a reused cell needs a tag of 1 or more.
ui::Label* label(QWidget* parent, const QRect& frame, double size, bool bold, int tag = 0) {
    auto* l = new ui::Label(frame, parent);
    l->setFontSize(size, bold);
    if (tag) ui::setTag(l, tag);
    return l;
}

// Registration comes before the lookup on each call, so no caller has to arrange it beforehand.
// Callers test the result for null.
share::Sharer* sharerFor(bool microblog) {
    sharing::registerSharers();
    return share::SharingServices::sharerNamed(microblog ? share::SharingServices::kMicroblog
                                                         : share::SharingServices::kSocial);
}

}  // namespace

Settings::Settings(Services& services, QObject* parent)
    : ui::ViewController(parent), services_(services) {}

// Takes this object out of the table's data source and delegate, so that a table that outlives it
// cannot call into a destroyed screen.
Settings::~Settings() {
    if (myTable_) {
        myTable_->setDataSource(nullptr);
        myTable_->setDelegate(nullptr);
    }
}

// Builds the list afresh on each call from the settings, with the built-in texts as fallback for
// each field on its own. A product may therefore have a configured name and a default link.
QList<Settings::Product> Settings::relatedProducts() {
    QList<Product> out;
    static const char* const kDefaults[4][3] = {
        {"Jetlore Pro", "Every flight of your trips on one map, without ads.",
         "https://apps.jetlore.example/jetlore-pro"},
        {"Gate Guide", "Terminal maps, lounges and walking times for busy airports.",
         "https://apps.jetlore.example/gate-guide"},
        {"Trip Ledger", "Keep the receipts and expenses of a trip together.",
         "https://apps.jetlore.example/trip-ledger"},
        {"Seat Finder", "Seat maps and tips for the aircraft you fly.",
         "https://apps.jetlore.example/seat-finder"}};
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        // For the first product and the field "name" the key is "related1_name". An empty setting
        // counts as absent, so a field can't be blanked through the settings.
        auto value = [&](const char* field, const char* fallback) {
            const QString v =
                sharing::setting(QStringLiteral("related%1_%2").arg(n, QLatin1String(field)));
            return v.isEmpty() ? QString::fromUtf8(fallback) : v;
        };
        // The picture name comes from the number alone, for example relatedapp1.png, and can't be
        // configured.
        out << Product{value("name", kDefaults[i][0]), value("description", kDefaults[i][1]),
                       QStringLiteral("relatedapp%1.png").arg(n), value("link", kDefaults[i][2])};
    }
    return out;
}

bool Settings::showsAlertEntry() const { return UserDefaults::standard().hasKey(kToken); }

void Settings::viewDidLoad() {
    // The calendar that takes exported flights.
    const calendar::CalendarStore store = services_.calendar().store();
    // Without a default calendar defCal_ keeps its value, and an empty one leads to the two steps
    // below: no choice is stored and the sync is switched off.
    if (const auto def = store.defaultCalendar()) defCal_ = def->title;
    // Written only when no choice is stored yet, so a calendar the user picked earlier survives
    // each opening of the screen.
    if (!UserDefaults::standard().hasKey(QStringLiteral("ChooseCalendar")) && !defCal_.isEmpty())
        UserDefaults::standard().setString(QStringLiteral("ChooseCalendar"), defCal_);
    if (defCal_.isEmpty()) UserDefaults::standard().setBool(QStringLiteral("CalendarSync"), false);
    // Must come before the first reloadData: with 1 stored, the first map row gets the checkmark.
    // A stored 0 would leave all three rows unmarked.
    if (UserDefaults::standard().integerForKey(kMapStyle) == 0)
        UserDefaults::standard().setInteger(kMapStyle, 1);

    ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());
    myTable_ = new ui::TableView(QRect(0, 0, 320, 416), ui::TableView::Style::Grouped, view());
    ui::setFrame(myTable_, view()->rect());
    myTable_->setDataSource(this);
    myTable_->setDelegate(this);
    auto* footer = new ui::View(QRect(0, 0, 320, 105));
    footer->setAttribute(Qt::WA_TranslucentBackground);
    auto* notice = label(footer, QRect(20, 2, 290, 95), 14, false);
    notice->setNumberOfLines(5);
    notice->setTextColor(kFooterColour);
    notice->setShadow(Qt::white, QPoint(0, 1));
    notice->setText(tr_(QStringLiteral("trademarknotice")));
    myTable_->setTableFooterView(footer);
    myTable_->reloadData();
    // The table is placed by hand and not by a layout; the filter keeps it as large as the view
    // from now on.
    view()->installEventFilter(this);
    setTitle(tr_(QStringLiteral("Settings")));
}

// Follows the view's size with the table. The event is then passed to the base class, so watching
// it here does not swallow it.
bool Settings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::Resize && myTable_)
        ui::setFrame(myTable_, view()->rect());
    return ui::ViewController::eventFilter(watched, event);
}

void Settings::viewWillAppear(bool) {
    // The alert section comes and goes with the push token.
    if (myTable_) myTable_->reloadData();
}

void Settings::viewDidAppear(bool) {
    // The size is asked for on tablets alone; a phone screen takes the size it is given.
    if (isTablet()) setPreferredSize(QSize(320, 416));
    // The phone opens the maker's site in the application's own web page.
    if (!isTablet()) screens::prepareWebPage();
    if (!myTable_) return;
    // Sections come and go with the push token.
    const ui::IndexPath selected = myTable_->indexPathForSelectedRow();
    // The selection was read before this call, since a reload may drop it. While facebookPath_ is
    // set, a sign-in is pending and the row is not deselected here.
    myTable_->reloadData();
    if (selected.isValid() && !facebookPath_) myTable_->deselectRowAtIndexPath(selected, true);
    myTable_->flashScrollIndicators();
}

// Refreshes one row after a sign-in, so that its cell reads the account state and name again. The
// selected row comes first; when nothing is selected, the row remembered by signInOrOut is used
// and then forgotten. With neither, nothing happens.
void Settings::ReloadTable() {
    if (!myTable_) return;
    const ui::IndexPath selected = myTable_->indexPathForSelectedRow();
    if (selected.isValid()) {
        selectedPath_ = selected;
        myTable_->reloadRowsAtIndexPaths({selected});
        myTable_->deselectRowAtIndexPath(selected, true);
    } else if (facebookPath_) {
        myTable_->reloadRowsAtIndexPaths({*facebookPath_});
        facebookPath_.reset();
    }
}

// ---------------------------------------------------------------- table

int Settings::numberOfSectionsInTableView(ui::TableView*) {
    // The map is rebuilt on each count, so a token that appeared or went away since the last
    // reload moves the sections correctly.
    mySections_.clear();
    int place = 0;
    // With a token, "8" takes position 0 and "0" to "7" follow at 1 to 8, which makes nine
    // sections. Without one, position and id are the same number and there are eight.
    if (showsAlertEntry()) mySections_.insert(QString::number(place++), QStringLiteral("8"));
    for (int id = 0; id <= 7; ++id)
        mySections_.insert(QString::number(place++), QString::number(id));
    return place;
}

// Section "5" has no entry and so gets no title; the empty key is returned as it is and not sent
// through translation.
QString Settings::titleForHeaderInSection(ui::TableView*, int section) {
    static const QMap<QString, QString> kHeaders{{"8", "Flight Notifications"},
                                                 {"0", "Data Sync"},
                                                 {"1", "Choose Map Style"},
                                                 {"2", "Twitter"},
                                                 {"3", "Facebook"},
                                                 {"4", "Support"},
                                                 {"6", "Sources"},
                                                 {"7", "Our Related Apps"}};
    const QString key = kHeaders.value(sectionId(section));
    return key.isEmpty() ? QString() : tr_(key);
}

// These counts must match the row texts in cellForRowAtIndexPath and the four entries of
// relatedProducts. A new row needs a change in both places, and in didSelectRowAtIndexPath if it
// can be tapped.
int Settings::numberOfRowsInSection(ui::TableView*, int section) {
    const QString id = sectionId(section);
    if (id == QLatin1String("0")) return 3;  // the calendar folders are always there
    if (id == QLatin1String("1")) return 3;
    if (id == QLatin1String("4")) return 2;
    if (id == QLatin1String("7")) return 4;
    return 1;
}

// The product rows are taller because their description label starts at 24 and is 48 high, so it
// ends at 72 of the 74.
double Settings::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    return sectionId(p.section) == QLatin1String("7") ? 74 : 44;
}

// The 45 and 120 must agree with the view heights in viewForFooterInSection. The other sections
// have no footer view and get 10 as a plain gap.
double Settings::heightForFooterInSection(ui::TableView*, int section) {
    const QString id = sectionId(section);
    return id == QLatin1String("1") ? 45 : id == QLatin1String("8") ? 120 : 10;
}

QWidget* Settings::viewForFooterInSection(ui::TableView*, int section) {
    const QString id = sectionId(section);
    if (id != QLatin1String("1") && id != QLatin1String("8")) return nullptr;
    const bool map = id == QLatin1String("1");
    const int h = map ? 45 : 120;
    auto* v = new ui::View(QRect(0, 0, 320, h));
    v->setAttribute(Qt::WA_TranslucentBackground);
    auto* l = label(v, QRect(20, 5, 280, h), 14, false);
    l->setNumberOfLines(0);
    l->setTextColor(kFooterColour);
    l->setShadow(Qt::white, QPoint(0, 1));
    l->setAlignment(map ? (Qt::AlignLeft | Qt::AlignTop) : (Qt::AlignHCenter | Qt::AlignTop));
    l->setText(tr_(map ? QStringLiteral("Maps displayed in the application are estimates")
                       : QStringLiteral("qzsettingsfooter")));
    return v;
}

// Takes a used cell with the same identifier when the table has one, and otherwise makes a new
// one. Subviews are added only when their tag is not found, because a reused cell still carries
// them; adding them again would stack labels. Texts that can change are set on each call, outside
// that test.
ui::TableViewCell* Settings::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& p) {
    const QString id = sectionId(p.section);
    using Cell = ui::TableViewCell;
    auto make = [&](const QString& identifier) {
        Cell* c = table ? table->dequeueReusableCellWithIdentifier(identifier) : nullptr;
        return c ? c : new Cell(Cell::Style::Default, identifier);
    };
    // Finds a label by its tag, or gives null in a new cell; the null is what starts the building
    // of the subviews.
    auto tagged = [](Cell* c, int tag) {
        return ui::viewWithTag<ui::Label>(c->contentView(), tag);
    };

    if (id == QLatin1String("0")) {
        Cell* c = make(QStringLiteral("SettingsCell"));
        c->setSelectionStyle(Cell::SelectionStyle::Blue);
        c->setAccessoryType(Cell::AccessoryType::DisclosureIndicator);
        ui::Label* l = tagged(c, 1);
        if (!l) l = label(c->contentView(), QRect(10, 2, 200, 40), 14, true, 1);
        static const char* const kRows[] = {"Plenko Settings", "Tripit Settings", "Calendar Sync"};
        // The clamp keeps a row outside 0 to 2 within the array instead of reading past its end.
        l->setText(tr_(QLatin1String(kRows[std::clamp(p.row, 0, 2)])));
        return c;
    }
    if (id == QLatin1String("1")) {
        Cell* c = make(QStringLiteral("mapType"));
        c->setSelectionStyle(Cell::SelectionStyle::Blue);
        static const char* const kStyles[] = {"Standard", "Satelite", "Hybrid"};
        c->textLabel()->setFontSize(14, true);
        c->textLabel()->setText(tr_(QLatin1String(kStyles[std::clamp(p.row, 0, 2)])));
        // The stored style counts from 1 and rows from 0: a stored 2 marks row 1, "Satelite". The
        // mark is also cleared explicitly, since a reused cell may still have it from another row.
        c->setAccessoryType(UserDefaults::standard().integerForKey(kMapStyle) - 1 == p.row
                                ? Cell::AccessoryType::Checkmark
                                : Cell::AccessoryType::None);
        return c;
    }
    if (id == QLatin1String("2") || id == QLatin1String("3")) {
        const bool microblog = id == QLatin1String("2");
        Cell* c = make(microblog ? QStringLiteral("twitter") : QStringLiteral("facebook"));
        c->setSelectionStyle(Cell::SelectionStyle::Blue);
        ui::Label* action = tagged(c, 1);
        ui::Label* name = tagged(c, 2);
        if (!action) {
            action = label(c->contentView(), QRect(10, 2, 80, 40), 14, true, 1);
            name = label(c->contentView(), QRect(95, 2, 185, 40), 16, false, 2);
            name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        // A missing sharer is shown as signed out. The name beside it comes from UserDefaults and
        // not from the sharer, which is why signing out has to remove it there.
        share::Sharer* s = sharerFor(microblog);
        action->setText(
            tr_(s && s->isAuthorized() ? QStringLiteral("Sign Out") : QStringLiteral("Sign In")));
        name->setText(UserDefaults::standard().stringForKey(
            microblog ? QStringLiteral("username") : QStringLiteral("facebookusername")));
        return c;
    }
    if (id == QLatin1String("5")) {
        Cell* c = make(QStringLiteral("versionNO"));
        c->setSelectionStyle(Cell::SelectionStyle::None);
        // Nothing in this cell changes while the application runs, so its texts are set once, when
        // it is built.
        if (!tagged(c, 3)) {
            auto* icon = new ui::ImageView(c->contentView());
            ui::setFrame(icon, QRect(8, 8, 29, 29));
            icon->setImageNamed(QStringLiteral("QZ-Icon-Small.png"));
            label(c->contentView(), QRect(40, 0, 150, 44), 14, true, 3)
                ->setText(QStringLiteral("Jetlore"));
            auto* v = label(c->contentView(), QRect(190, 0, 90, 44), 12, true, 4);
            v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            v->setText(QStringLiteral("Version %1").arg(DeviceProfile::current().bundleVersion));
        }
        return c;
    }
    if (id == QLatin1String("4")) {
        Cell* c = make(QStringLiteral("support"));
        c->setSelectionStyle(Cell::SelectionStyle::None);
        ui::Label* what = tagged(c, 1);
        ui::Label* where = tagged(c, 2);
        if (!what) {
            what = label(c->contentView(), QRect(10, 2, 80, 40), 14, true, 1);
            where = label(c->contentView(), QRect(95, 2, 185, 40), 14, false, 2);
            where->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            where->setTextColor(kLinkColour);
            where->setAdjustsFontSizeToFitWidth(true, 10);
        }
        // Both support rows share one identifier, so a reused cell may show the other row's texts
        // until these lines replace them.
        what->setText(tr_(p.row == 0 ? QStringLiteral("Website") : QStringLiteral("Email")));
        where->setText(sharing::setting(p.row == 0 ? QStringLiteral("website")
                                                   : QStringLiteral("support_mail")));
        return c;
    }
    if (id == QLatin1String("6")) {
        Cell* c = make(QStringLiteral("sources"));
        c->setSelectionStyle(Cell::SelectionStyle::None);
        if (!tagged(c, 1)) {
            label(c->contentView(), QRect(10, 2, 120, 40), 14, true, 1)
                ->setText(tr_(QStringLiteral("Data Source")));
            auto* logo = new ui::ImageView(c->contentView());
            ui::setFrame(logo, QRect(165, 11, 100, 21));
            ui::setTag(logo, 2);
            logo->setImageNamed(QStringLiteral("flightdatalogo.png"));
        }
        return c;
    }
    if (id == QLatin1String("7")) {
        Cell* c = make(QStringLiteral("otherApps"));
        c->setSelectionStyle(Cell::SelectionStyle::None);
        ui::Label* name = tagged(c, 1);
        ui::Label* about = tagged(c, 2);
        ui::ImageView* image = ui::viewWithTag<ui::ImageView>(c->contentView(), 3);
        // The picture and both labels are made together, so testing one of them tells whether all
        // three exist.
        if (!name) {
            image = new ui::ImageView(c->contentView());
            ui::setFrame(image, QRect(10, 8, 57, 57));
            ui::setTag(image, 3);
            name = label(c->contentView(), QRect(77, 2, 200, 25), 14, true, 1);
            about = label(c->contentView(), QRect(77, 24, 210, 48), 12, false, 2);
            about->setNumberOfLines(0);
            about->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        // A row past the end of the list gives an empty product and not an error.
        const Product product = relatedProducts().value(p.row);
        image->setImageNamed(product.image);
        name->setText(product.name);
        about->setText(product.description);
        return c;
    }
    // "8"
    Cell* c = make(QStringLiteral("NotSettings"));
    c->setSelectionStyle(Cell::SelectionStyle::Blue);
    c->setAccessoryType(Cell::AccessoryType::DisclosureIndicator);
    if (!tagged(c, 1))
        label(c->contentView(), QRect(10, 2, 280, 40), 14, true, 1)
            ->setText(tr_(QStringLiteral("Notification Settings")));
    return c;
}

// Acts by section id, so a tap reaches the right branch whether or not the alert section is shown.
// Rows that push a screen do nothing when there is no navigation controller.
void Settings::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& p) {
    const QString id = sectionId(p.section);
    ui::NavigationController* nav = navigationController();
    if (id == QLatin1String("0")) {
        if (!nav) return;
        navigationItem().backTitle = tr_(QStringLiteral("Settings"));
        if (p.row == 0)
            nav->pushViewController(new PlenkoSetView(services_), true);
        else if (p.row == 1)
            nav->pushViewController(new TripitSettingView(services_), true);
        else
            nav->pushViewController(
                new CalendarSettingView(services_.trips(), &services_.calendar()), true);
        return;
    }
    if (id == QLatin1String("1")) {
        if (table) table->deselectRowAtIndexPath(p, true);
        const qint64 stored = UserDefaults::standard().integerForKey(kMapStyle);
        // Moves the checkmark on the two cells directly, without a reload. With 1 stored and row 2
        // tapped, row 0 loses the mark, row 2 gets it, and 3 is stored below. Either cell may be
        // null and is then left alone.
        if (stored != p.row + 1 && table) {
            if (ui::TableViewCell* old = table->cellForRowAtIndexPath({p.section, int(stored - 1)}))
                old->setAccessoryType(ui::TableViewCell::AccessoryType::None);
            if (ui::TableViewCell* now = table->cellForRowAtIndexPath(p))
                now->setAccessoryType(ui::TableViewCell::AccessoryType::Checkmark);
        }
        // Stored before backToStatus runs, so that the callback reads the new style. The callback
        // also runs when the style already chosen is tapped again.
        UserDefaults::standard().setInteger(kMapStyle, p.row + 1);
        if (backToStatus) backToStatus();
        return;
    }
    if (id == QLatin1String("2") || id == QLatin1String("3")) {
        signInOrOut(p, id == QLatin1String("2"));
        return;
    }
    if (id == QLatin1String("8")) {
        if (!nav) return;
        navigationItem().backTitle = tr_(QStringLiteral("Back"));
        nav->pushViewController(new NotificationSettings(ui::TableView::Style::Grouped), true);
        return;
    }
    if (id == QLatin1String("4")) {
        if (p.row == 0) {
            openWebsite();
        } else {
            // The website row is not deselected here, because openWebsite does that itself or
            // leaves it until the screen shows again.
            if (isTablet() && table) table->deselectRowAtIndexPath(p, true);
            sendFeedback();
        }
        return;
    }
    if (id == QLatin1String("7")) {
        const QUrl link(relatedProducts().value(p.row).link);
        // Only https links are opened here. An empty link, as from a row outside the list, has no
        // host and the tap does nothing.
        if (opensSafely(link, false)) openURLOrSay(link);
        return;
    }
    // "5", "6": nothing.
}

// Toggles the account of the tapped row. Signing out is finished when the method returns; signing
// in is merely started by sharing an empty text item, and on the phone the item's action refreshes
// the row later.
void Settings::signInOrOut(const ui::IndexPath& p, bool microblog) {
    share::Sharer* s = sharerFor(microblog);
    if (!s) return;
    if (s->isAuthorized()) {
        // The sign-out and the removal of the name both come before the reload, because the new
        // cell reads both: it then shows "Sign In" and no name.
        s->signOut();
        UserDefaults::standard().removeObject(microblog ? QStringLiteral("username")
                                                        : QStringLiteral("facebookusername"));
        if (myTable_) {
            myTable_->reloadRowsAtIndexPaths({p});
            myTable_->deselectRowAtIndexPath(p, true);
        }
        return;
    }
    if (isTablet() && shareAction) shareAction();
    share::ShareItem item;
    item.shareType = share::ItemType::Text;
    // The action may run after this screen has gone, so it holds a guarded pointer and does
    // nothing once the screen is destroyed.
    QPointer<Settings> self(this);
    if (!isTablet())
        item.action = [self] {
            if (self) self->ReloadTable();
        };
    // Set for both services, whatever the name says, and before shareItem, so that a ReloadTable
    // during that call already finds the row.
    facebookPath_ = p;
    s->shareItem(item);
}

void Settings::openWebsite() {
    const QUrl site(sharing::setting(QStringLiteral("website")));
    // Holds its own copy of the address, so the alert's callback can still open the site if this
    // screen has been destroyed meanwhile.
    auto open = [site] {
        if (opensSafely(site, true)) openURLOrSay(site);
    };
    if (!isTablet()) {
        // The site opens in the application's own web page, under the maker's name;
        // the row is deselected when this screen shows again.
        ui::NavigationController* nav = navigationController();
        if (nav && opensSafely(site, true)) {
            nav->pushViewController(
                screens::makeShowWebPage(site, sharing::setting(QStringLiteral("website_name"))),
                true);
        } else if (myTable_ && myTable_->indexPathForSelectedRow().isValid()) {
            myTable_->deselectRowAtIndexPath(myTable_->indexPathForSelectedRow(), true);
        }
        return;
    }
    auto* alert = new ui::AlertView(
        QString(), tr_(QStringLiteral("This will close the app and open the website in Safari.")),
        tr_(QStringLiteral("Continue")), {tr_(QStringLiteral("No Thanks"))});
    // Escape declines: it presses the button that opens nothing.
    alert->setEscapeButtonIndex(1);
    QPointer<Settings> self(this);
    // Opening needs both the first button and its title. The row is deselected after either
    // answer, provided the screen and its table still exist.
    alert->setCallback([self, open](ui::AlertView*, int index, const QString& title) {
        if (index == 0 && title == tr_(QStringLiteral("Continue"))) open();
        if (self && self->myTable_ && self->myTable_->indexPathForSelectedRow().isValid())
            self->myTable_->deselectRowAtIndexPath(self->myTable_->indexPathForSelectedRow(), true);
    });
    alert->show();
}

void Settings::sendFeedback() {
    share::MailMessage m{{sharing::setting(QStringLiteral("support_mail"))},
                         tr_(QStringLiteral("Jetlore - Feedback")),
                         QString(),
                         false};
    // The failure handler uses nothing of this screen, so it can report a mail program that did
    // not open even after the screen is closed.
    share::openInMailProgram(
        m, [](HandOffFailure why) { ui::AlertView::alertMe(share::mailNotOpenedMessage(why)); });
}

}  // namespace jl
