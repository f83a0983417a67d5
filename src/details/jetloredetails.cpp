/*
 * Runs the tablet's flight detail screen: a tool bar, a top bar, a scrolling column, a bottom bar
 * and the popovers opened from them. viewDidLoad copies the application's selection into the
 * screen, and updateLayout then builds the parts. A rotation goes through layOutFor, which moves
 * the existing parts if what they show is unchanged and otherwise builds anew. Refresh answers,
 * saved notes and saved trips lead back to updateLayout. Popovers are held in guarded pointers,
 * and closePopover unhooks and clears them before they go.
 */
#include "details/jetloredetails.h"

#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>

#include "core/appstate.h"
#include "core/flightcard.h"
#include "core/flightobject.h"
#include "core/notificationnames.h"
#include "core/tripmodel.h"
#include "details/bookingrows.h"
#include "details/flightcardviews.h"
#include "details/infopopover.h"
#include "details/pushnotificationcell.h"
#include "details/sharing/popovershareviewcontroller.h"
#include "details/tripcardvalues.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"
#include "screenkit/noteseditors.h"
#include "screenkit/screenmakers.h"
#include "screenkit/screenstate.h"
#include "screenkit/tabletpanes.h"
#include "services/alerts/apnsclients.h"
#include "services/services.h"
#include "services/sharing/flightshare.h"
#include "services/sharing/peerlist.h"
#include "services/trips/tripsservice.h"

namespace jl {

namespace {

const QColor kRouteBlue(38, 70, 103);
const QColor kFlightLine = QColor::fromRgbF(0.192f, 0.173f, 0.173f);

using details::known;

using details::label;

}  // namespace

// refresh_ reaches the screen through these callbacks, so it reads the flight and the trip flight
// at the moment of each call. At construction neither has been set yet; viewDidLoad does that.
JetloreDetails::JetloreDetails(Services& services, QObject* parent)
    : ui::ViewController(parent),
      services_(services),
      trips_(services.trips()),
      refresh_(trips_, services.status(),
               {.shown = [this] { return qzObj_; },
                .deferred = [] { return screenState().isTripitSyncing; },
                .tripFlight = [this] { return selectedTF_; },
                .relinked = [this](std::shared_ptr<TripFlight> tf) { selectedTF_ = std::move(tf); },
                .stopped =
                    [this] {
                        // Button and spinner are looked up at the time of the call, because a
                        // rebuild during the refresh replaces the bottom bar that holds them.
                        if (refreshBut_) refreshBut_->show();
                        if (toolBarView_)
                            if (auto* s = ui::viewWithTag<ui::ActivityIndicator>(toolBarView_,
                                                                                 kSpinnerTag))
                                s->stopAnimating();
                    },
                .failed = [] { ui::AlertView::alertMe(tr_(QStringLiteral("NetworkUnavailable"))); },
                .answered =
                    [this](std::shared_ptr<FlightObject> found) {
                        // Only the screen's flight changes; the trip flight keeps its
                        // record until the trip syncs replace it. An answer without
                        // the flight is no news of it: the time stays.
                        const QString text = found ? refresh_.stampLastUpdated() : QString();
                        if (found) qzObj_ = found;
                        AppDelegateState& state = appDelegate();
                        computeIsExists();
                        if (!isExists_) state.isFromTrips = fromTrips_ = false;
                        updateLayout(isVertical_);
                        // The time is set after updateLayout, which makes a new label and carries
                        // the old text over. Set earlier, it would go to a label about to be
                        // retired.
                        if (lastUpdatedTime_ && found) lastUpdatedTime_->setText(text);
                    }}) {
    // A change among the peers reaches an open share panel through refreshData. Qt ends the
    // connection when this screen is destroyed.
    connect(&services_.peers(), &sharing::PeerList::peersChanged, this,
            &JetloreDetails::refreshData);
}

JetloreDetails::~JetloreDetails() {
    // Delayed calls and notifications are stopped first, so that none arrives while the rest is
    // being taken down.
    cancelPerforms(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    if (flightsPopView_) {
        // The delegate is cleared before the dismissal, so that the popover does not report back
        // to a screen in destruction.
        flightsPopView_->setDelegate(nullptr);
        flightsPopView_->dismissPopoverAnimated(false);
    }
    // The flight list's content is the left pane: it goes back there, never with
    // this screen.
    delete flightsPopView_.data();
    for (auto* p : {popview_.data(), settingsPop_.data(), notesPop_.data(), SCont_.data(),
                    webPopView_.data()}) {
        if (!p) continue;
        p->setDelegate(nullptr);
        p->dismissPopoverAnimated(false);
    }
    if (map_) map_->setDelegate(nullptr);
}

bool JetloreDetails::isFromTrips() const { return fromTrips_; }

// ---------------------------------------------------------------- building

void JetloreDetails::viewDidLoad() {
    AppDelegateState& state = appDelegate();
    ScreenState& screens = screenState();
    depMessage_ = details::localisedMessages(details::departureMessageKeys());
    arrMessage_ = details::localisedMessages(details::arrivalMessageKeys());
    isVertical_ = screens.isVertical;
    // What the screen shows from now on, whatever the application selects later.
    qzObj_ = state.selectedFlightObject;
    // A flight without a tracking ID gets one here, before the rest of the screen works with the
    // record.
    if (qzObj_ && qzObj_->trackingId().isEmpty()) qzObj_->createTrackingID();
    computeIsExists();
    selectedTF_ = state.selectedTripFlight;
    fromTrips_ = state.isFromTrips;
    // The stored note has to be loaded before updateLayout, because the snapshot taken there reads
    // it through noteText.
    if (selectedTF_ && selectedTF_->airObj)
        tripItNote_ = details::loadTripItNote(trips_, *selectedTF_);
    updateAirportData();
    ui::setBackgroundColor(view(), Qt::transparent);
    updateLayout(isVertical_);
}

// False without a flight. The result is kept in a member that toolbarNow reads, so it must be
// computed again when qzObj_ changes, as the refresh answer does.
void JetloreDetails::computeIsExists() {
    isExists_ = qzObj_ && details::isInTrips(*qzObj_, trips_.trips());
}

void JetloreDetails::updateAirportData() {
    if (qzObj_) details::updateAirportData(*qzObj_, appDelegate().staticdatabase());
}

bool JetloreDetails::isTripItFlight() const { return selectedTF_ && selectedTF_->airObj; }

bool JetloreDetails::isOlderFlight() const {
    return qzObj_ && details::isOlderFlight(*qzObj_, Clock::now());
}

// Holds the geometry of both orientations in one place, so that the functions that build a part
// and those that move it agree. A size changed here takes effect in both.
JetloreDetails::Frames JetloreDetails::framesFor(bool portrait) {
    Frames f;
    f.toolbarWidth = portrait ? 726 : 655;
    f.topBar = portrait ? QSize(726, 910) : QSize(664, 652);
    f.column = portrait ? 688 : 614;
    f.cards = QRect(20, 135, portrait ? 708 : 634, portrait ? 761 : 505);
    f.ticketX = portrait ? 70 : 55;
    f.tripCardX = portrait ? 65 : 53;
    f.notesX = portrait ? 75 : 60;
    f.mapX = portrait ? 69 : 58;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. In landscape the cards
    // start at 135 and are 505 high, so bottom() is 639 and the bar starts at 640; in portrait it
    // starts at 896.
    f.bottomBar = QRect(20, f.cards.bottom() + 1, f.cards.width(), kBottomBarHeight);
    // The image is 11 high and ends at 942 in portrait and 686 in landscape, so it starts at 931
    // or 675.
    f.bottomImage = QRect(0, (portrait ? 942 : 686) - 11, portrait ? 728 : 680, 11);
    return f;
}

// Takes a snapshot of what the build depends on; layOutFor compares it with the one kept from the
// last build. The pointers in it own nothing. A new input that changes the built views belongs in
// here too, or a rotation would keep the old ones.
JetloreDetails::Shown JetloreDetails::shownNow() const {
    return {qzObj_.get(), selectedTF_.get(), isFromTrips(), qzObj_ && offersAlertRow(), noteText()};
}

// Gathers the conditions that decide the tool bar's items: more than one flight in the answer, a
// flight that is already filed, and the orientation. A flight counts as filed if the screen was
// opened from the trips or the flight was found in them.
JetloreDetails::ToolbarFor JetloreDetails::toolbarNow() const {
    return {services_.status().answer().JetloreObjects->size() > 1, isFromTrips() || isExists_,
            isVertical_};
}

// Builds every part anew for the orientation. It may be called from a button of a part it
// replaces, which works because retire delays the deletion.
void JetloreDetails::updateLayout(bool portrait) {
    isVertical_ = portrait;
    view();
    // The flight list hangs from the Flights button, which the tool bar has only in portrait, so
    // it is closed before its anchor goes.
    if (!portrait && flightsPopView_) closePopover(flightsPopView_, false);
    addToolBarWithTitle();
    layBottomImage();
    createTopBar();
    createScrollBar();
    createToolBar();
    // Recorded after the build, so that the next rotation compares with what the views really
    // show.
    built_ = shownNow();
}

// Answers a rotation without rebuilding the column where possible. A missing part or a changed
// snapshot leads to updateLayout instead.
void JetloreDetails::layOutFor(bool portrait) {
    isVertical_ = portrait;
    if (!toolBar_ || !topBar_ || !scrollView_ || !toolBarView_ || shownNow() != built_) {
        updateLayout(portrait);
        return;
    }
    if (!portrait && flightsPopView_) closePopover(flightsPopView_, false);
    // The orientation is one of the compared conditions, so turning the screen gives a new tool
    // bar while the other parts are only moved.
    if (toolbarNow() != toolbarBuilt_) addToolBarWithTitle();
    layBottomImage();
    placeTopBar();
    placeColumn();
    placeBottomBar();
    // Stacked as a build leaves them.
    scrollView_->raise();
    toolBar_->raise();
    toolBarView_->raise();
}

void JetloreDetails::layBottomImage() {
    auto* image = ui::viewWithTag<ui::ImageView>(view(), kBottomImageTag);
    // This image is made once and found again by its tag; unlike the bars it is not replaced by a
    // rebuild.
    if (!image) {
        image = new ui::ImageView(QRect(), QStringLiteral("rightpages680.png"), view());
        ui::setTag(image, kBottomImageTag);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    ui::setFrame(image, framesFor(isVertical_).bottomImage);
    // Lowered on each pass so that it stays behind the other parts.
    image->lower();
    image->show();
}

// ---------------------------------------------------------------- tool bar

namespace {
// A view replaced by a rebuild goes once the event that asked for the rebuild is
// over: one of its buttons may be the sender.
void retire(QWidget* w) {
    if (!w) return;
    // Hidden at once, because the deletion waits for the event loop and the old view would
    // otherwise show beside its replacement.
    w->hide();
    // The name is cleared so that a search by object name finds the new view and not the one
    // waiting to be deleted.
    w->setObjectName(QString());
    w->deleteLater();
}
}  // namespace

void JetloreDetails::addToolBarWithTitle() {
    retire(toolBar_);
    // The conditions are stored and the items then chosen from the stored values, so that
    // layOutFor compares with what the bar was really made from.
    toolbarBuilt_ = toolbarNow();
    const int width = framesFor(isVertical_).toolbarWidth;
    toolBar_ = new ui::Toolbar(QRect(0, 0, width, kToolbarHeight), view());
    ui::setTag(toolBar_, kToolbarTag);
    toolBar_->setTintColor(ui::barTint());

    auto* title = new ui::Label(QRect(0, 0, 300, kToolbarHeight));
    title->setFontSize(18, true);
    title->setTextColor(Qt::white);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setShadow(Qt::darkGray, QPoint(0, -1));
    title->setText(tr_(QStringLiteral("Jetlore")));
    auto* titleItem = new ui::BarButtonItem(title, toolBar_);
    titleItem->setObjectName(QStringLiteral("title"));
    titleItem->setWidth(300);

    auto* settingsButton = new ui::Button(ui::Button::Type::Custom);
    settingsButton->setBackgroundImage(QStringLiteral("settings.png"));
    settingsButton->setFixedSize(30, 30);
    settingsButton->addTarget([this] { settingsAction(); });
    settingsItem_ = new ui::BarButtonItem(settingsButton, toolBar_);
    settingsItem_->setObjectName(QStringLiteral("settings"));

    auto bordered = [this](const char* key, std::function<void()> action) {
        return new ui::BarButtonItem(tr_(QLatin1String(key)), ui::BarButtonItem::Style::Bordered,
                                     std::move(action), toolBar_);
    };
    auto fixed = [this] { return ui::BarButtonItem::fixedSpace(20, toolBar_); };
    auto flexible = [this] { return ui::BarButtonItem::flexibleSpace(toolBar_); };

    const bool several = toolbarBuilt_.several;
    const bool filed = toolbarBuilt_.filed;
    const bool withFlights = several && isVertical_;
    auto* trips = bordered("Trips", [this] { backAction(); });
    trips->setCancelsOnEscape(true);
    // The item pointers are set on every build, to null where the bar has no such button. They
    // serve as popover anchors, and a pointer left over from the retired bar would name an item
    // that is going away.
    flightsItem_ = withFlights ? bordered("Flights", [this] { statusButAction(); }) : nullptr;
    mapItem_ = several && !filed ? bordered("Map", [this] { returnToMap(); }) : nullptr;
    addTripItem_ = filed ? nullptr : bordered("AddtoTrip", [this] { saveAction(); });

    QList<ui::BarButtonItem*> items{trips};
    // A filed flight needs neither Map nor AddtoTrip. In portrait with several flights the order
    // is Trips, Flights, title, settings. An unfiled flight then has Trips, Flights, Map, title,
    // settings, AddtoTrip.
    if (filed) {
        if (withFlights) items << fixed() << flightsItem_;
        items << flexible() << titleItem << flexible();
        if (withFlights) items << fixed();
        items << settingsItem_;
    } else {
        items << fixed();
        if (withFlights) items << flightsItem_ << fixed();
        if (mapItem_) {
            items << mapItem_;
            if (!withFlights) items << fixed();
        }
        items << flexible() << titleItem << flexible() << settingsItem_ << fixed() << addTripItem_;
    }
    toolBar_->setItems(items);
    // The title gives way to the buttons where they would not fit beside it.
    int used = 12 + 10 * int(items.size() - 1);
    // Adds up the width the bar needs, starting from 12 plus 10 for each gap between two items.
    // The title counts with its full 300, as it is the part that can shrink.
    for (ui::BarButtonItem* item : items) {
        if (item->kind() == ui::BarButtonItem::Kind::FixedSpace)
            used += item->width();
        else if (QWidget* v = toolBar_->viewForItem(item))
            used += item == titleItem ? 300 : v->sizeHint().width();
    }
    if (used > width) {
        // The title loses exactly the excess: 760 needed on a bar of 726 is 34 too much and leaves
        // 266. It stops at 120, however crowded the bar is.
        const int w = std::max(120, 300 - (used - width));
        title->resize(w, kToolbarHeight);
        titleItem->setWidth(w);
    }
    toolBar_->show();
    toolBar_->raise();
}

// Names the items from left to right. Custom items are known by their object names, such as title
// and settings, and bordered ones by their translated titles, so those depend on the language. The
// list is empty before the bar is built.
QStringList JetloreDetails::toolbarItemNames() const {
    QStringList out;
    if (!toolBar_) return out;
    for (const ui::BarButtonItem* item : toolBar_->items()) {
        switch (item->kind()) {
            case ui::BarButtonItem::Kind::FixedSpace:
                out << QStringLiteral("fixed");
                break;
            case ui::BarButtonItem::Kind::FlexibleSpace:
                out << QStringLiteral("flexible");
                break;
            case ui::BarButtonItem::Kind::Custom:
                out << item->objectName();
                break;
            default:
                out << item->title();
        }
    }
    return out;
}

// Leaves for the root of the navigation stack. The add-trip panel is closed first, as its anchor
// belongs to this screen.
void JetloreDetails::backAction() {
    closePopover(popview_, true);
    if (navigationController()) navigationController()->popToRootViewControllerAnimated(false);
}

// Goes back a single level, where backAction goes back to the root.
void JetloreDetails::returnToMap() {
    closePopover(popview_, true);
    if (navigationController()) navigationController()->popViewControllerAnimated(false);
}

// ---------------------------------------------------------------- top bar

namespace {
// The frames in the top bar that follow the card column's width `w`.
QRect topBarFrame(const char* name, int w) {
    // createTopBar and placeTopBar both ask here, by the names the views carry as object names.
    // With a column of 688 the route runs from 90 to 468 and the status from 488 to 688. A name
    // not listed gets the frame of the rule.
    const QLatin1String n(name);
    if (n == QLatin1String("route")) return QRect(90, 16, w - 310, 24);
    if (n == QLatin1String("flightLine")) return QRect(90, 44, w - 310, 20);
    if (n == QLatin1String("status")) return QRect(w - 200, 16, 200, 24);
    if (n == QLatin1String("delay")) return QRect(w - 200, 44, 200, 20);
    return QRect(20, 82, w, 1);  // the rule
}
}  // namespace

void JetloreDetails::createTopBar() {
    retire(topBar_);
    const Frames frames = framesFor(isVertical_);
    topBar_ = new ui::ImageView(QRect(QPoint(0, kToolbarHeight), frames.topBar),
                                QStringLiteral("leftbg.png"), view());
    topBar_->setObjectName(QStringLiteral("topBar"));
    // Without a flight the bar is the bare background, and placeTopBar stops at the same point.
    if (!qzObj_) {
        topBar_->show();
        return;
    }
    FlightObject& f = *qzObj_;
    const details::CardStrip strip = details::cardStrip(f);
    const int w = frames.column;

    // The date badge, the route and the flight at the left.
    auto* badge = new ui::ImageView(QRect(22, 14, 55, 55), QStringLiteral("datebg.png"), topBar_);
    // A flight without a valid departure date keeps an empty badge.
    const QDate day = f.depDate().date();
    const QLocale locale = QLocale::system();
    label(badge, QRect(0, 5, 55, 18), 16, false, Qt::white,
          day.isValid() ? locale.toString(day, QStringLiteral("MMM")) : QString(),
          ui::TextAlignment::Center)
        ->setObjectName(QStringLiteral("badgeMonth"));
    label(badge, QRect(0, 23, 55, 28), 22, true, Qt::white,
          day.isValid() ? locale.toString(day, QStringLiteral("d")) : QString(),
          ui::TextAlignment::Center)
        ->setObjectName(QStringLiteral("badgeDay"));
    // The route needs both cities. If one is unknown no label is made, and placeTopBar passes over
    // the missing name.
    if (known(f.City) && known(f.DCity)) {
        auto* route = label(
            topBar_, topBarFrame("route", w), 18, true, kRouteBlue,
            f.City + QLatin1Char(' ') + tr_(QStringLiteral("To")) + QLatin1Char(' ') + f.DCity);
        route->setAdjustsFontSizeToFitWidth(true, 12);
        route->setObjectName(QStringLiteral("route"));
    }
    label(topBar_, topBarFrame("flightLine", w), 16, false, kFlightLine, strip.flightLine)
        ->setObjectName(QStringLiteral("flightLine"));

    // The status and the delay at the right.
    auto* status = label(topBar_, topBarFrame("status", w), 18, true, kRouteBlue,
                         strip.statusText.toUpper(), ui::TextAlignment::Center);
    status->setAdjustsFontSizeToFitWidth(true, 10);
    status->setObjectName(QStringLiteral("status"));
    // Written to the state the screens share, and only if the flight gives a value; otherwise the
    // earlier setting stands. placeTopBar does the same, so a mere move keeps it current too.
    if (const auto show = details::showSourceFor(f)) screenState().showSource = *show;
    // An unknown delay time leaves the word alone, without a leading space.
    const QString delay = known(strip.delayTime)
                              ? strip.delayTime + QLatin1Char(' ') + strip.delayWord
                              : strip.delayWord;
    auto* delayLine = label(topBar_, topBarFrame("delay", w), 15, true, strip.delayColour, delay,
                            ui::TextAlignment::Center);
    delayLine->setAdjustsFontSizeToFitWidth(true, 9);
    delayLine->setObjectName(QStringLiteral("delay"));

    auto* rule = new ui::View(topBarFrame("rule", w), topBar_);
    rule->setObjectName(QStringLiteral("rule"));
    ui::setBackgroundColor(rule, kRouteBlue);
    topBar_->show();
}

void JetloreDetails::placeTopBar() {
    const Frames frames = framesFor(isVertical_);
    // Only the size changes with the orientation; the bar stays right under the tool bar.
    topBar_->resize(frames.topBar);
    if (!qzObj_) return;
    if (const auto show = details::showSourceFor(*qzObj_)) screenState().showSource = *show;
    // Moves the views whose frames follow the column's width. The date badge is not among them,
    // since its place is the same in both orientations. The search covers direct children only.
    for (const char* name : {"route", "flightLine", "status", "delay", "rule"})
        if (auto* v = topBar_->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            ui::setFrame(v, topBarFrame(name, frames.column));
}

// ---------------------------------------------------------------- bottom bar

void JetloreDetails::createToolBar() {
    // The text is read before the old bar is retired, so that a rebuild keeps the last time or
    // message. With no earlier text the label gets the default one below.
    const QString text = lastUpdatedTime_ ? lastUpdatedTime_->text() : QString();
    retire(toolBarView_);
    const QRect frame = framesFor(isVertical_).bottomBar;
    const int width = frame.width();
    toolBarView_ = new ui::View(frame, view());
    toolBarView_->setObjectName(QStringLiteral("bottomBar"));
    refreshBut_ = new ui::Button(ui::Button::Type::Custom, toolBarView_);
    ui::setFrame(refreshBut_, QRect(10, 10, 40, 40));
    refreshBut_->setBackgroundImage(QStringLiteral("refreshgray.png"));
    refreshBut_->addTarget([this] { refreshAction(); });
    moreOptionsButton_ = new ui::Button(ui::Button::Type::Custom, toolBarView_);
    // Measured from the right edge: on a bar 634 wide the button starts at 584 and ends 10 before
    // the edge.
    ui::setFrame(moreOptionsButton_, QRect(width - 50, 10, 40, 40));
    moreOptionsButton_->setBackgroundImage(QStringLiteral("moresmall.png"));
    moreOptionsButton_->addTarget([this] { moreAction(); });
    lastUpdatedTime_ =
        label(toolBarView_, QRect(60, 20, width - 120, 20), 12, false, Qt::darkGray,
              text.isEmpty() ? tr_(QStringLiteral("DSQZ")) : text, ui::TextAlignment::Center);
    // A rebuild in the middle of a refresh must show the spinner again. It carries the same tag,
    // so the stopped callback finds it on the new bar.
    if (refresh_.isRefreshing()) {
        refreshBut_->hide();
        auto* spinner = new ui::ActivityIndicator(toolBarView_);
        ui::setFrame(spinner, QRect(20, 20, 20, 20));
        spinner->setColor(Qt::darkGray);
        spinner->setHidesWhenStopped(true);
        ui::setTag(spinner, kSpinnerTag);
        spinner->startAnimating();
    }
    toolBarView_->show();
}

// Moves only what depends on the bar's width. The refresh button and the spinner sit at fixed
// places on the left.
void JetloreDetails::placeBottomBar() {
    const QRect frame = framesFor(isVertical_).bottomBar;
    ui::setFrame(toolBarView_, frame);
    if (moreOptionsButton_) ui::setFrame(moreOptionsButton_, QRect(frame.width() - 50, 10, 40, 40));
    if (lastUpdatedTime_) ui::setFrame(lastUpdatedTime_, QRect(60, 20, frame.width() - 120, 20));
}

// ---------------------------------------------------------------- refresh

void JetloreDetails::refreshAction() {
    // A click during a running refresh is ignored, so a second one is not started on top of it.
    if (refresh_.isRefreshing() || !toolBarView_) return;
    if (refreshBut_) refreshBut_->hide();
    // A spinner left from an earlier refresh is used again; it hides when stopped, hence the show
    // below.
    auto* spinner = ui::viewWithTag<ui::ActivityIndicator>(toolBarView_, kSpinnerTag);
    if (!spinner) {
        spinner = new ui::ActivityIndicator(toolBarView_);
        const QPoint at = refreshBut_ ? refreshBut_->pos() : QPoint(10, 10);
        // Centres the 20 x 20 spinner in the 40 x 40 button: a button at (10, 10) puts it at (20,
        // 20), the same place createToolBar uses.
        ui::setFrame(spinner, QRect(at + QPoint(10, 10), QSize(20, 20)));
        spinner->setColor(Qt::darkGray);
        spinner->setHidesWhenStopped(true);
        ui::setTag(spinner, kSpinnerTag);
    }
    spinner->show();
    spinner->startAnimating();
    // Started last: if the refresh stopped at once, the callback would find the spinner in place
    // and could end it.
    refresh_.start();
}

// Called for each trip syncing notification between viewWillAppear and viewWillDisappear.
void JetloreDetails::updateRefresh() { refresh_.poll(); }

// ---------------------------------------------------------------- appearing

void JetloreDetails::viewWillAppear(bool) {
    // The flag keeps a second appearance without a disappearance between them from adding the
    // observer twice.
    if (!observing_) {
        observing_ = true;
        NotificationCenter::defaultCenter().addObserver(
            this, QLatin1String(kUpdateTripsSyncingNotification),
            [this](const Notification&) { updateRefresh(); });
    }
    upadateMap();
}

// Removes this one observer and clears the flag, so that the next appearance adds it again.
void JetloreDetails::viewWillDisappear(bool) {
    observing_ = false;
    NotificationCenter::defaultCenter().removeObserver(
        this, QLatin1String(kUpdateTripsSyncingNotification));
}

// Stores the orientation even while the view is not loaded, because viewDidLoad takes it from the
// shared state. The answer is yes for every orientation.
bool JetloreDetails::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    isVertical_ = ui::isPortrait(o);
    screenState().isVertical = isVertical_;
    if (!isViewLoaded()) return true;  // the first build reads the orientation
    layOutFor(isVertical_);
    // Drops the delayed call of a previous rotation, so that quick turns in a row present the
    // popovers once, after the last of them.
    cancelPerforms(this);
    QPointer<JetloreDetails> self(this);
    // The popovers follow a moment later, when their anchors have been replaced or moved. The
    // guarded pointer covers a screen that is gone by then.
    performAfterDelay(this, 0.1, [self] {
        if (self) self->updatePopovers();
    });
    return true;
}

// ---------------------------------------------------------------- popovers

void JetloreDetails::closePopover(QPointer<ui::PopoverController>& p, bool animated) {
    if (!p) return;
    ui::PopoverController* popover = p;
    // The caller's pointer is cleared before the dismissal, so that a nested call for the same
    // popover finds null and returns, and the next click can open a new one.
    p = nullptr;
    popover->setDelegate(nullptr);
    // The add-trip panel has a delegate of its own, which has to be cleared as well, or the panel
    // could still call this screen while it waits for deletion.
    if (auto* panel = qobject_cast<AddTripsPopOver*>(popover->contentViewController()))
        panel->setDelegate(nullptr);
    popover->dismissPopoverAnimated(animated);
    // Deletion is delayed because the call can come from the popover itself or from a control
    // inside it.
    popover->deleteLater();
}

void JetloreDetails::dismissAllPopOvers() {
    closePopover(flightsPopView_, true);
    closePopover(popview_, true);
    closePopover(notesPop_, true);
    closePopover(settingsPop_, true);
    dismissPopoverShare();
}

// Handles a popover that closed without closePopover, by running it through the same cleanup. p
// stays valid through all the comparisons, since closePopover only schedules the deletion.
void JetloreDetails::popoverControllerDidDismissPopover(ui::PopoverController* p) {
    if (!p) return;
    if (p == flightsPopView_) closePopover(flightsPopView_, false);
    if (p == popview_) closePopover(popview_, false);
    if (p == notesPop_) closePopover(notesPop_, false);
    if (p == settingsPop_) closePopover(settingsPop_, false);
    if (p == webPopView_) closePopover(webPopView_, false);
    if (p == SCont_) {
        // The share panel goes with its nearby-device browser.
        services_.peers().dropBrowser();
        closePopover(SCont_, false);
        // Cleared together with the popover, so that refreshData does not reach for a panel that
        // is going away.
        shareCont_ = nullptr;
    }
}

void JetloreDetails::statusButAction() {
    if (flightsPopView_) return;  // the list is open
    closePopover(popview_, true);
    TabletPanes* shell = TabletPanes::current();
    // The list shown is the shell's left pane, borrowed for the popover; without a shell there is
    // nothing to show.
    if (!shell || !shell->leftNavbar()) return;
    flightsPopView_ = new ui::PopoverController(shell->leftNavbar(), this);
    flightsPopView_->setDelegate(this);
    flightsPopView_->setPopoverContentSize(kFlightsSize);
    presentFlights(true);
}

// Kept apart from the opening so that updatePopovers can present the same popover again from a new
// button. It does nothing without that button.
void JetloreDetails::presentFlights(bool animated) {
    if (flightsPopView_ && flightsItem_)
        flightsPopView_->presentPopoverFromBarButtonItem(flightsItem_, ui::PopoverArrowDirectionUp,
                                                         animated);
}

void JetloreDetails::saveAction() {
    if (popview_) return;  // the panel is open
    closePopover(flightsPopView_, true);
    auto* panel = new AddTripsPopOver(services_, qzObj_, true);
    panel->setDelegate(this);
    popview_ = new ui::PopoverController(panel, this);
    // The popover becomes the panel's parent, so the panel is deleted together with it.
    panel->setParent(popview_);
    popview_->setDelegate(this);
    popview_->setPopoverContentSize(kAddTripSize);
    presentAddTrip(true);
}

void JetloreDetails::presentAddTrip(bool animated) {
    if (popview_ && addTripItem_)
        popview_->presentPopoverFromBarButtonItem(addTripItem_, ui::PopoverArrowDirectionUp,
                                                  animated);
}

void JetloreDetails::settingsAction() {
    // Settings that are still there are only presented again; otherwise they are built with
    // callbacks that return to this screen.
    if (!settingsPop_) {
        ui::ViewController* settings = screens::makeSettings(
            services_, [this] { backToStatus(); }, [this] { dismissPopoverSetting(); });
        settingsNav_ = new ui::NavigationController(settings);
        settingsNav_->setBarTint(ui::barTint());
        settingsPop_ = new ui::PopoverController(settingsNav_, this);
        // Gives the navigation controller to the popover, which then takes it along when it is
        // deleted.
        settingsNav_->setParent(settingsPop_);
        settingsPop_->setDelegate(this);
    }
    presentSettings(true);
}

void JetloreDetails::presentSettings(bool animated) {
    if (!settingsPop_ || !settingsItem_) return;
    settingsPop_->setPopoverContentSize(kSettingsSize);
    settingsPop_->presentPopoverFromBarButtonItem(settingsItem_, ui::PopoverArrowDirectionUp,
                                                  animated);
}

void JetloreDetails::dismissPopoverSetting() { closePopover(settingsPop_, true); }

void JetloreDetails::backToStatus() { upadateMap(); }

void JetloreDetails::moreAction() {
    if (!qzObj_) return;
    // A visible share panel stays as it is. One that exists but is not visible is closed and made
    // anew, so that it shares the current flight.
    if (SCont_ && SCont_->isPopoverVisible()) return;
    closePopover(SCont_, false);
    shareCont_ = new PopoverShareViewController(services_.peers(), qzObj_);
    shareCont_->setItem(sharing::flightShareItem(*qzObj_, false));
    shareCont_->setAction([this] { dismissPopoverShare(); });
    shareNav_ = new ui::NavigationController(shareCont_);
    shareNav_->setBarTint(ui::barTint());
    SCont_ = new ui::PopoverController(shareNav_, this);
    shareNav_->setParent(SCont_);
    SCont_->setDelegate(this);
    presentShare(true);
}

void JetloreDetails::presentShare(bool animated) {
    if (!SCont_ || !shareCont_ || !moreOptionsButton_) return;
    shareCont_->view();  // the panel sets its size as it builds
    const QSize panel = shareCont_->preferredSize();
    // Adds the height of a bar to the panel's own, because the panel sits inside a navigation
    // controller.
    SCont_->setPopoverContentSize(QSize(panel.width(), panel.height() + kToolbarHeight));
    SCont_->presentPopoverFromRect(moreOptionsButton_->rect(), moreOptionsButton_,
                                   ui::PopoverArrowDirectionDown, animated);
}

void JetloreDetails::dismissPopoverShare() {
    closePopover(SCont_, true);
    shareCont_ = nullptr;
}

// Does nothing unless a share panel exists. New peers can change the panel's size, so a visible
// popover is presented again, without animation.
void JetloreDetails::refreshData() {
    if (!shareCont_) return;
    shareCont_->refreshData();
    if (SCont_ && SCont_->isPopoverVisible()) presentShare(false);
}

// A rotation replaces the tool bar's items and moves the other anchors, so each popover handled
// here is presented again from its current anchor.
void JetloreDetails::updatePopovers() {
    if (settingsPop_ && settingsPop_->isPopoverVisible()) presentSettings(true);
    if (notesPop_) presentNotes(true);
    if (popview_) presentAddTrip(true);
    if (SCont_ && SCont_->isPopoverVisible()) presentShare(true);
    if (flightsPopView_) presentFlights(true);
}

// ---------------------------------------------------------------- notes

QString JetloreDetails::noteText() const {
    // The stored TripIt note is offered only for a flight shown from the trips. chooseNote picks
    // between it, the trip flight and the record. shownNow reads the result too, so a changed note
    // makes the next rotation rebuild.
    return details::chooseNote(isFromTrips() ? tripItNote_ : std::nullopt, selectedTF_.get(),
                               qzObj_.get())
        .text;
}

void JetloreDetails::addNotesAction() { openNotes(false); }
void JetloreDetails::updateNotesAction() { openNotes(true); }

void JetloreDetails::openNotes(bool editing) {
    if (notesPop_) return;  // the editor is open
    auto* editor = new NotesViewControllerIPad;
    editor->setNavTitle(tr_(editing ? QStringLiteral("Edit Notes") : QStringLiteral("Add Notes")));
    // Only editing starts from the present text; a new note starts without one.
    if (editing) editor->setNotesText(noteText());
    editor->setTarget(this);
    editor->setAction([this](const QString& text) { updateNotes(text); });
    editor->setContentSizeForViewInPopover(kNotesSize);
    notesNav_ = new ui::NavigationController(editor);
    notesNav_->setBarTint(ui::barTint());
    notesPop_ = new ui::PopoverController(notesNav_, this);
    notesNav_->setParent(notesPop_);
    notesPop_->setDelegate(this);
    notesPop_->setPopoverContentSize(kNotesSize);
    presentNotes(true);
}

void JetloreDetails::presentNotes(bool animated) {
    // The anchor can be missing after a rebuild; the popover is then left where it is.
    if (!notesPop_ || !notesAnchor_) return;
    notesPop_->presentPopoverFromRect(notesAnchor_->rect(), notesAnchor_,
                                      ui::PopoverArrowDirectionDown, animated);
}

void JetloreDetails::updateNotes(const QString& text) {
    // A TripIt flight's note goes to the notes store, a device trip flight's to the
    // trip that holds it (found now) and the next trip sync, a searched flight's
    // stays with its record.
    details::saveNote(trips_, selectedTF_, isFromTrips(), tripItNote_, qzObj_.get(), text);
    // The editor is closed before updateLayout, which replaces the views it may be anchored to and
    // then shows the new note.
    closePopover(notesPop_, true);
    updateLayout(isVertical_);
}

// ---------------------------------------------------------------- add to trip

void JetloreDetails::cancelSaveTrip() {
    // savedToTrips ends through here too. The panel is closed before updateLayout retires the tool
    // bar with the button it hangs from.
    closePopover(popview_, true);
    updateLayout(isVertical_);
    closePopover(settingsPop_, true);
}

void JetloreDetails::savedToTrips(const QString&) {
    // The panel registers a flight it filed into a new trip itself when alerts
    // are on; a flight filed into an existing trip is registered here.
    auto* panel =
        popview_ ? qobject_cast<AddTripsPopOver*>(popview_->contentViewController()) : nullptr;
    // Must be read before cancelSaveTrip closes the popover, because the panel is reached through
    // popview_. A trip type of 1 means the panel has done the registering, and without a panel the
    // flight counts as not registered.
    const bool registered = panel && panel->panel() && panel->panel()->tripType() == 1;
    if (!registered && UserDefaults::standard().stringForKey(
                           QStringLiteral("DefaultNotification")) == QLatin1String("YES"))
        trips_.registerForAlerts(qzObj_);
    // The message outlives the rebuild in cancelSaveTrip, since createToolBar carries the label's
    // text over to the new bar.
    if (lastUpdatedTime_)
        lastUpdatedTime_->setText(tr_(QStringLiteral("Flight added Successfully!")));
    cancelSaveTrip();
    // Comes last, because it leaves this screen.
    backAction();
}

// ---------------------------------------------------------------- booking

void JetloreDetails::reservationClick() {
    // The local copy keeps the trip flight alive until the end, even if selectedTF_ is replaced
    // meanwhile.
    const std::shared_ptr<TripFlight> tf = selectedTF_;
    if (!tf || !bookingCard_) return;
    const TripCardValues b = tripCardValues(*tf);
    auto* info = new InfoPopOver;
    info->setWebsite(b.infoWebsite);
    info->setPhone(b.infoPhone);
    // With neither a web site nor a telephone there is nothing to open. The controller has no
    // parent yet, so it is deleted by hand.
    if (info->rows() == 0) {
        delete info;
        return;
    }
    info->setDelegate([this] { dismissInfoPopOver(); });
    // An earlier booking popover is closed before its pointer is overwritten.
    closePopover(webPopView_, false);
    webPopView_ = new ui::PopoverController(info, this);
    info->setParent(webPopView_);
    webPopView_->setDelegate(this);
    // The size follows the number of buttons: 320 x 45 for one value, 320 x 90 for both. It needs
    // the values set above.
    webPopView_->setPopoverContentSize(info->contentSize());
    webPopView_->presentPopoverFromRect(bookingCard_->rect(), bookingCard_,
                                        ui::PopoverArrowDirectionAny, true);
}

}  // namespace jl
