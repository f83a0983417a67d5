/*
 * Runs the tablet's left pane: the flight query form, its pickers, the sending and answering of a
 * query, and the trip editor's popover. The form reads and edits history_, which is taken again
 * from the app state when a picker closes. isCheckingStatus_ is raised by willSendQuery and
 * lowered by stopSpinner, and jetloreReady ignores answers that come while it is down. One flight
 * opens the details pane, several push a list here and a map on the right. isVertical_, set on
 * rotation, decides the frames, the popover's anchor and whether the result list curls in.
 */
#include "leftviewcontroller.h"

#include <QTimer>

#include "core/appstate.h"
#include "core/historyobj.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "platform/ui/pendingtransition.h"
#include "platform/ui/view.h"
#include "screenkit/screenmakers.h"
#include "screenkit/screenstate.h"
#include "screenkit/searchsupport.h"
#include "screenkit/tabletpanes.h"
#include "search/airportsearchviewcontroller.h"
#include "search/dateselectviewcontroller.h"
#include "search/flightsearchviewcontroller.h"
#include "search/pickerchrome.h"
#include "search/qzlistflightsipad.h"
#include "search/timeselectviewcontroller.h"
#include "services/services.h"

namespace jl {
namespace {

const QColor kLightGrey(170, 170, 170);
const QColor kFieldBackground = QColor::fromRgbF(0.969f, 0.969f, 0.969f);

// The pane's 320-point toolbar: the space before its title, its spinner, and the
// title's item between them (the bar's width less its margins of 6, the sides'
// items and the 10 points between each two of the items, a side's own gap
// counted in its width).
constexpr int kSearchBarLead = 64;
constexpr int kSearchBarSpinner = 20;
constexpr int kSearchBarGap = 10;
// Six items have five gaps, but the one after the spinner is part of the right side's 64, so four
// are taken off: 320 - 12 - 128 - 40 leaves 140.
constexpr int kSearchBarTitleItem = 320 - 2 * 6 - 2 * kSearchBarLead - 4 * kSearchBarGap;

bool noText(const QString& s) { return s.isEmpty(); }
bool fourOh() { return DeviceProfile::current().systemVersion >= 4.0; }

}  // namespace

LeftViewController::LeftViewController(Services& services, QObject* parent)
    : SearchFlightViewController(services, parent) {}

LeftViewController::~LeftViewController() {
    // The field and the navigation controller hold this object as their delegate, so both links
    // are cut before it goes.
    if (flightNumber_) flightNumber_->setDelegate(nullptr);
    // Cleared only while it is still this pane, so that a delegate set later by someone else is
    // kept.
    if (auto* nav = navigationController(); nav && nav->delegate() == this)
        nav->setDelegate(nullptr);
    delete popCont_.data();
}

QRect LeftViewController::listFrame() const { return QRect(0, 0, 320, isVertical_ ? 589 : 652); }

QSize LeftViewController::contentSizeForViewInPopover() const {
    return QSize(320, isVertical_ ? 599 : 652);
}

// ---- life cycle -----------------------------------------------------------------------

void LeftViewController::viewDidLoad() {
    if (ui::NavigationController* nav = navigationController()) {
        nav->setDelegate(this);
        nav->setBarTint(ui::rgb(39, 92, 176, 1.0));
        // The pane draws its own bar in buildToolbar, so the controller's bar is hidden.
        nav->setNavigationBarHidden(true);
    }
    // The pane hears the shake for its whole life, shown or not.
    subscribe();
    isCheckingStatus_ = false;
    // Must be set before viewWillAppear is called below, which applies the date rules to it.
    history_ = appDelegate().history;
    setDefaultWindow();

    QWidget* v = view();
    ui::setBackgroundColor(v, Qt::white);
    auto* background = new ui::ImageView(QRect(0, 44, 320, 652), QStringLiteral("leftbg.png"), v);
    ui::setTag(background, kStripTag + 1);

    makeFlightTable(v, QRect(0, 44, 320, isVertical_ ? 633 : 696), QRect(0, 44, 320, 85), 30);
    flightTable_->setBackgroundColor(Qt::transparent);

    strip_ = search::addPageStrip(v, isVertical_ ? 633 : 696);
    // Each lower() sends its widget to the very bottom, so this order leaves the strip lowest, the
    // background above it and the table over both.
    background->lower();
    strip_->lower();

    // Called by hand so that the date rules are applied and the rows loaded while the view is
    // being set up.
    viewWillAppear(false);
    buildToolbar();
}

void LeftViewController::buildToolbar() {
    toolbar_ = new ui::Toolbar(QRect(0, 0, 320, 44), view());
    toolbar_->setTintColor(ui::rgb(39, 92, 176));
    auto* title = new ui::Label(QRect(0, 0, 300, 44));
    title->setFontSize(20, true);
    title->setTextColor(Qt::white);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setText(tr_(QStringLiteral("Jetlore")));
    auto* titleItem = new ui::BarButtonItem(title);
    activityView_ = new ui::ActivityIndicator;
    activityView_->setFixedSize(kSearchBarSpinner, kSearchBarSpinner);
    activityView_->setColor(Qt::white);
    activityView_->setHidesWhenStopped(true);
    activityView_->hide();
    auto* spinner = new ui::BarButtonItem(activityView_);
    // The title stays in the bar's middle, as bar titles do: the spinner and the
    // room after it take as much as the space before the title, and the title's
    // item takes what is left between them (its label, wider than that, is
    // centred on it).
    titleItem->setWidth(kSearchBarTitleItem);
    // The right side adds up to the lead: a spinner of 20, a gap of 10 and a closing space of 34
    // make 64.
    toolbar_->setItems(
        {ui::BarButtonItem::fixedSpace(kSearchBarLead), ui::BarButtonItem::flexibleSpace(),
         titleItem, ui::BarButtonItem::flexibleSpace(), spinner,
         ui::BarButtonItem::fixedSpace(kSearchBarLead - kSearchBarSpinner - kSearchBarGap)});
    // The spinner keeps its place while hidden; the bar shows it only while a query runs.
    activityView_->setVisible(false);
}

void LeftViewController::viewWillAppear(bool) {
    // The rules come before the reload, so the rows are drawn from the query as the rules leave
    // it.
    if (history_) search::applyDateRules(*history_, appDelegate().StatusQuery);
    reload();
}

void LeftViewController::viewDidAppear(bool) {
    if (popCont_) {
        QPointer<LeftViewController> self(this);
        // The popover's size is set again a tenth of a second after the pane appears. Both the
        // pane and the popover may be gone by then, so each is checked once more when the delay
        // ends.
        performAfterDelay(this, 0.1, [self] {
            if (self) self->setcontentPopoverSize();
        });
    }
}

void LeftViewController::setcontentPopoverSize() {
    if (popCont_) popCont_->setPopoverContentSize(QSize(320, 460), false);
}

// ---- the form ---------------------------------------------------------------------------

QString LeftViewController::dayText() const {
    return history_ ? search::relativeDayText(history_->DepartureDate) : QString();
}

QColor LeftViewController::placeholderColor() const { return kLightGrey; }

ui::TableViewCell* LeftViewController::flightNumberCell(ui::TableView* table) {
    const QString ident = QStringLiteral("FlightNo");
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(ident);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, ident);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        // The badge is made once per cell, and its text is set below through tag 4 each time the
        // cell is drawn.
        addCodeBadge(cell->contentView(), 4, 18)->setAdjustsFontSizeToFitWidth(true, 10);
    }
    // One field serves every redraw and moves to whichever cell is drawn, so a reload does not
    // lose what is being typed.
    if (!flightNumber_) {
        flightNumber_ = new ui::TextField(QRect(60, 2, 230, 40));
        flightNumber_->setDelegate(this);
        flightNumber_->setKeyboardType(ui::KeyboardType::PhonePad);
        flightNumber_->setBorderStyle(ui::BorderStyle::None);
        flightNumber_->setTextColor(Qt::black);
        flightNumber_->setPlaceholder(tr_(QStringLiteral("EnterFlightNumber")));
        flightNumber_->setFontSize(18, true);
        flightNumber_->setBackgroundColor(kFieldBackground);
        flightNumber_->setAutocorrectionEnabled(false);
        flightNumber_->setReturnKeyType(ui::ReturnKeyType::Done);
        flightNumber_->setClearButtonMode(ui::ClearButtonMode::WhileEditing);
        flightNumber_->setAdjustsFontSizeToFitWidth(true, 10);
    }
    // Changing the parent hides a widget in Qt, so the field is moved only when the cell is a
    // different one, and then shown again.
    if (flightNumber_->parentWidget() != cell->contentView()) {
        flightNumber_->setParent(cell->contentView());
        flightNumber_->setGeometry(60, 2, 230, 40);
        flightNumber_->show();
    }
    const QString number = history_ ? history_->FlightNumber : QString();
    if (!number.isEmpty()) {
        // While the user is typing, the stored number must not overwrite the text.
        if (!flightNumber_->isEditing()) flightNumber_->setText(number);
        flightNumber_->setTextColor(Qt::black);
        flightNumber_->setFontSize(18, true);
    } else if (!flightNumber_->isEditing()) {
        // With no number the field turns small and grey to suit its placeholder;
        // textFieldDidBeginEditing restores the large black type.
        flightNumber_->setText(QString());
        flightNumber_->setTextColor(kLightGrey);
        flightNumber_->setFontSize(14, false);
    }
    if (auto* code = ui::viewWithTag<ui::Label>(cell->contentView(), 4))
        code->setText(history_ ? history_->AirlineCode : QString());
    return cell;
}

void LeftViewController::textFieldDidBeginEditing(ui::TextField* field) {
    field->setFontSize(18, true);
    field->setTextColor(Qt::black);
    field->setPlaceholder(QString());
}

bool LeftViewController::textFieldShouldReturn(ui::TextField* field) {
    field->resignFirstResponder();
    // Return (the keyboard's Done) ends the entry and sends the query, as the
    // Status button under it does.
    QPointer<LeftViewController> self(this);
    // A zero timer fires on the next pass of the event loop, so the query is sent after this
    // handler has returned. The timer is bound to the pane and does not fire once the pane is
    // destroyed.
    QTimer::singleShot(0, this, [self] {
        if (self) self->getJetlore();
    });
    return true;
}

void LeftViewController::textFieldDidEndEditing(ui::TextField* field) {
    field->setPlaceholder(tr_(QStringLiteral("EnterFlightNumber")));
    // Text such as "0123" is stored as "123" here. When a query is being sent, prepareQuery puts
    // the typed text back.
    if (history_) history_->FlightNumber = QString::number(search::intValue(field->text()));
    // The table redraws once the focus change that ended the edit is over.
    QPointer<LeftViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->reload();
    });
}

QWidget* LeftViewController::viewForHeaderInSection(ui::TableView*, int section) {
    return sectionHeader(section, QRect(0, 0, 320, 32), QRect(20, 0, 240, 30), 16, QPoint(250, 2));
}

ui::TableViewCell* LeftViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                             const ui::IndexPath& path) {
    ui::TableViewCell* cell = SearchFlightViewController::cellForRowAtIndexPath(table, path);
    // The row's texts keep their colours while the row is highlighted.
    for (ui::Label* label : cell->contentView()->findChildren<ui::Label*>())
        label->setHighlightedTextColor(label->textColor());
    // Pressing Status leaves the flight-number field as it is; the query reads it.
    if (rowAt(path.section) == Row::Status || rowAt(path.section) == Row::AddToTrip)
        if (auto* button = ui::viewWithTag<ui::Button>(cell, 1))
            button->setFocusPolicy(Qt::NoFocus);
    return cell;
}

double LeftViewController::heightForHeaderInSection(ui::TableView*, int section) {
    // Sections 0 to 2 get the full height of the 32-point header made above; the later ones get
    // 20.
    return section <= 2 ? 32 : 20;
}

void LeftViewController::exchangeButtonAction() {
    if (!history_) return;
    HistoryObj& h = *history_;
    // Both ends have to be chosen; with one missing the form stays as it is.
    if (noText(h.DepartureCode) || noText(h.ArrivalCode)) return;
    // Codes and descriptions are swapped together, so each name stays with its own code.
    std::swap(h.DepartureCode, h.ArrivalCode);
    std::swap(h.DepartureCodeDesc, h.ArrivalCodeDesc);
    reload();
}

// ---- pickers and page curls --------------------------------------------------------------

void LeftViewController::placePicker(Row, ui::ViewController* picker) {
    // The airport and window pickers take the result list's frame.
    if (picker) picker->view()->setGeometry(listFrame());
}

void LeftViewController::push(ui::ViewController* picker) {
    navigationItem().backTitle = tr_(QStringLiteral("Back"));
    // The picker takes the pane's orientation before it shows.
    picker->shouldAutorotateToInterfaceOrientation(
        isVertical_ ? ui::InterfaceOrientation::Portrait : ui::InterfaceOrientation::LandscapeLeft);
    // Pushed without the controller's own animation, because the page curl is started in
    // navigationControllerWillShowViewController.
    if (navigationController()) navigationController()->pushViewController(picker, false);
}

void LeftViewController::navigationControllerWillShowViewController(ui::NavigationController* nav,
                                                                    ui::ViewController* shown,
                                                                    bool) {
    // Another screen over the form: the user moved on from its query.
    if (shown != this) leaveQuery();
    // The flag holds for one transition. showResults raises it, and it is lowered here so that the
    // next screen change curls again.
    if (ignoreAnimation_) {
        ignoreAnimation_ = false;
        return;
    }
    QPointer<LeftViewController> self(this);
    // Coming back to the form curls the page down, and the selected row is cleared once the curl
    // has ended. Any other screen curls up.
    if (shown == this) {
        ui::beginTransition(nav->view(), kCurlSeconds, ui::ViewAnimationTransition::CurlDown,
                            [self] {
                                if (self) self->deselectTableData();
                            });
    } else {
        ui::beginTransition(nav->view(), kCurlSeconds, ui::ViewAnimationTransition::CurlUp);
    }
}

void LeftViewController::deselectTableData() {
    // Without a table the path is a default one, which has to count as invalid for the block below
    // to be skipped.
    const ui::IndexPath selected =
        flightTable_ ? flightTable_->indexPathForSelectedRow() : ui::IndexPath();
    if (selected.isValid()) {
        QList<ui::IndexPath> rows{selected};
        // After a pick from section 0 in query kind 0, the first row of section 1 is redrawn along
        // with the selected one.
        if (appDelegate().StatusQuery == 0 && selected.section == 0) rows << ui::IndexPath{1, 0};
        flightTable_->reloadRowsAtIndexPaths(rows, ui::TableView::RowAnimation::None);
        flightTable_->deselectRowAtIndexPath(selected, true);
    }
    // The app state may hold another query object by now. Without taking it again, the form would
    // go on showing and editing the old one.
    history_ = appDelegate().history;
    reload();
}

// ---- sending and answers ------------------------------------------------------------------

void LeftViewController::prepareQuery() {
    if (!flightNumber_ || !history_) return;
    // The number as typed: ending the edit writes its integer value, which the
    // typed text then replaces.
    const QString typed = flightNumber_->text();
    // The text has to be read before this call, since ending the edit rewrites the stored number:
    // with "0123" typed, the edit stores "123" and the next line restores "0123".
    flightNumber_->resignFirstResponder();
    history_->FlightNumber = typed;
}

// From here until stopSpinner, jetloreReady accepts an answer.
void LeftViewController::willSendQuery() { isCheckingStatus_ = true; }

void LeftViewController::didSendQuery() {
    // The spinner exists once buildToolbar has run; before that there is nothing to show.
    if (!activityView_) return;
    activityView_->show();
    activityView_->startAnimating();
}

// Lowers the flag along with the spinner, so an answer arriving afterwards is ignored.
void LeftViewController::stopSpinner() {
    isCheckingStatus_ = false;
    if (activityView_) activityView_->stopAnimating();
}

void LeftViewController::jetloreReady(const StatusReply& answer) {
    if (!isCheckingStatus_) return;
    auto& state = appDelegate();
    // Comes before the answer is looked at, so the spinner stops for an empty answer too, and a
    // second answer to the same query is dropped.
    stopSpinner();
    if (!answerHasFlights(answer)) return;
    if (answer.outcome == QueryOutcome::SeveralFlights) return showResults(answer);
    // The trip flight chosen earlier is cleared before the details load, so they open for the
    // query's answer and not for a trip.
    state.selectedTripFlight.reset();
    state.isFromTrips = false;
    if (TabletPanes* shell = TabletPanes::current()) shell->loadFlightDetails();
}

// The answer must carry its JetloreObjects, which are dereferenced below without a check;
// jetloreReady calls this after answerHasFlights has passed.
void LeftViewController::showResults(const StatusReply& answer) {
    auto& state = appDelegate();
    ScreenState& screens = screenState();
    auto* list = new QZListFlightsIPad(services_);
    list->setIsFromTrips(false);
    list->view()->setGeometry(listFrame());
    navigationItem().backTitle = tr_(QStringLiteral("Back"));

    if (TabletPanes* shell = TabletPanes::current()) {
        ui::NavigationController* right = shell->rightNavbar();
        // The right side goes back to its root before the new map is pushed, so result maps do not
        // pile up. Popovers of its top screen are closed while that screen is still there.
        TabletPanes::dismissPopoversOf(right->topViewController());
        right->popToRootViewControllerAnimated(false);
        const bool v4 = fourOh();
        // For query kinds other than 0 and 1, the departure type (0 without a query) and the
        // cleared selection are stored before the map is made.
        if (state.StatusQuery != 0 && state.StatusQuery != 1) {
            screens.deparatureType = history_ ? history_->DepartureType : 0;
            state.isFlightSelected = false;
        }
        ui::ViewController* map =
            screens::makeResultMap(services_, state.StatusQuery, v4, *answer.JetloreObjects);
        shell->keepResultMap(state.StatusQuery, v4, map);
        right->pushViewController(map, false);
        map->shouldAutorotateToInterfaceOrientation(isVertical_
                                                        ? ui::InterfaceOrientation::Portrait
                                                        : ui::InterfaceOrientation::LandscapeLeft);
    }
    // Must be raised before the push, which leads to the delegate method that reads it. In
    // portrait the list therefore appears without a curl, in landscape with one.
    if (isVertical_) ignoreAnimation_ = true;
    list->shouldAutorotateToInterfaceOrientation(
        isVertical_ ? ui::InterfaceOrientation::Portrait : ui::InterfaceOrientation::LandscapeLeft);
    if (navigationController()) navigationController()->pushViewController(list, false);
}

// ---- the trip editor ------------------------------------------------------------------------

void LeftViewController::AddTrip() {
    ui::ViewController* editor =
        screens::makeTabletTripEditor(services_, this, [this] { Dismiss(); });
    auto* nav = new ui::NavigationController(editor);
    nav->setNavigationBarHidden(true);
    nav->setBarTint(ui::rgb(39, 92, 176, 1.0));
    // A popover left from an earlier call is destroyed before the new one takes its place;
    // deleting a null pointer does nothing.
    delete popCont_.data();
    popCont_ = new ui::PopoverController(nav, this);
    // The popover becomes the owner of the navigation controller, so deleting the popover deletes
    // that too.
    nav->setParent(popCont_);
    popCont_->setDelegate(this);
    popCont_->setPopoverContentSize(screens::kTabletTripEditorSize);
    presentTripEditor(true);
}

void LeftViewController::presentTripEditor(bool animated) {
    TabletPanes* shell = TabletPanes::current();
    if (!popCont_ || !shell) return;
    // In portrait the right side's popovers are closed first and the editor hangs below the pane's
    // 44-point bar. In landscape it opens from x 320, the pane's right edge, with its arrow
    // pointing left.
    if (isVertical_) {
        TabletPanes::dismissPopoversOf(shell->rightRoot());
        popCont_->presentPopoverFromRect(QRect(35, 44, 100, 10), shell->contentView(),
                                         ui::PopoverArrowDirectionUp, animated);
    } else {
        popCont_->presentPopoverFromRect(QRect(320, 535, 1, 1), shell->contentView(),
                                         ui::PopoverArrowDirectionLeft, animated);
    }
}

void LeftViewController::Dismiss() {
    if (!popCont_) return;
    popCont_->dismissPopoverAnimated(true);
    // Dismiss is handed to the editor as its callback, so it can run from code inside the popover.
    // Deleting later lets that code finish, and clearing the pointer at once keeps the old popover
    // from being used again.
    popCont_->deleteLater();
    popCont_ = nullptr;
}

void LeftViewController::popoverControllerDidDismissPopover(ui::PopoverController* popover) {
    // A popover that Dismiss has already let go of no longer matches, so it is not scheduled for
    // deletion here as well.
    if (popover == popCont_) {
        popCont_->deleteLater();
        popCont_ = nullptr;
    }
}

// ---- orientation ------------------------------------------------------------------------------

bool LeftViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    // Set before updateOrientation, which reads the flag and not its argument. push also relies on
    // this call to hand a picker the pane's orientation.
    isVertical_ = ui::isPortrait(o);
    updateOrientation(o);
    return true;
}

void LeftViewController::updateOrientation(ui::InterfaceOrientation) {
    view();
    // The table starts under the 44-point bar and ends where the strip begins: 44 + 589 = 633 in
    // portrait, 44 + 652 = 696 in landscape.
    if (flightTable_) flightTable_->setGeometry(0, 44, 320, isVertical_ ? 589 : 652);
    if (strip_) strip_->setGeometry(0, isVertical_ ? 633 : 696, 320, 11);
    // An open editor is presented again, because its anchor and arrow differ between the two
    // orientations.
    if (popCont_ && popCont_->isPopoverVisible()) presentTripEditor(true);
}

}  // namespace jl
