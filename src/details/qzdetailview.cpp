#include "details/qzdetailview.h"

#include "core/appstate.h"
#include "core/flightcard.h"
#include "core/flightobject.h"
#include "details/flightcardviews.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "screenkit/addtripspanel.h"
#include "screenkit/screenstate.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"

namespace jl {

namespace {
constexpr QSize kCardSize{320, 416};
constexpr int kTableTop = 55, kTableHeight = 316;
}  // namespace

QZDetailView::QZDetailView(Services& services, QObject* parent)
    : ui::ViewController(parent), services_(services), trips_(services.trips()) {}

QZDetailView::~QZDetailView() = default;

ui::PopoverController* QZDetailView::presentFromMap(Services& services,
                                                    std::shared_ptr<FlightObject> flight,
                                                    QWidget* mapView, const QPoint& point,
                                                    bool inNavigation, QObject* owner,
                                                    ui::PopoverControllerDelegate* delegate) {
    if (!mapView) return nullptr;
    auto* card = new QZDetailView(services);
    if (flight) card->setQzObj(std::move(flight));
    ui::ViewController* content = card;
    if (inNavigation) {
        auto* nav = new ui::NavigationController(card);
        nav->setBarTint(ui::barTint());
        content = nav;
    }
    auto* popover = new ui::PopoverController(content, owner);
    // The popover owns what it shows.
    content->setParent(popover);
    popover->setDelegate(delegate);
    popover->setPopoverContentSize(inNavigation ? kNavigationPopoverSize : kPopoverSize);
    popover->presentPopoverFromRect(QRect(point, QSize(10, 10)), mapView,
                                    ui::PopoverArrowDirectionAny, true);
    return popover;
}

// ---------------------------------------------------------------- building

void QZDetailView::viewDidLoad() {
    ui::setBackgroundColor(view(), Qt::transparent);
    if (qzObj_) setTitle(QStringLiteral("%1 %2").arg(qzObj_->AirlineName, qzObj_->FlightNumber));
    setPreferredSize(kPopoverSize);
    getFlightDetailView()->setParent(view());
    detailView_->show();
}

QWidget* QZDetailView::strip() const {
    return detailView_ ? ui::viewWithTag(detailView_, details::kCardStripTag) : nullptr;
}

QWidget* QZDetailView::getFlightDetailView() {
    if (detailView_) return detailView_;
    AppDelegateState& state = appDelegate();
    ScreenState& screens = screenState();
    selectedTripFlight_ = state.selectedTripFlight;
    depMessage_ = details::localisedMessages(details::departureMessageKeys());
    arrMessage_ = details::localisedMessages(details::arrivalMessageKeys());

    detailView_ = new ui::View(QRect(QPoint(0, 0), kCardSize));
    new ui::ImageView(QRect(QPoint(0, 0), kCardSize), QStringLiteral("dbg.png"), detailView_);
    if (qzObj_) updateAirportData();

    table_ = new ui::TableView(QRect(0, kTableTop, 320, kTableHeight), ui::TableView::Style::Plain,
                               detailView_);
    table_->setBackgroundColor(Qt::transparent);
    table_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table_->setRowHeight(kRowHeight);
    table_->setAllowsSelection(false);
    auto* footer = new ui::View(QRect(0, 0, 320, 20));
    auto* source = new ui::Label(QRect(0, -5, 320, 20), footer);
    source->setFontSize(11);
    // Dark: the popover's card is light where the credit stands.
    source->setTextColor(QColor(77, 77, 77));
    source->setTextAlignment(ui::TextAlignment::Center);
    source->setText(tr_(QStringLiteral("DSQZ")));
    table_->setTableFooterView(footer);
    table_->setDataSource(this);
    table_->setDelegate(this);

    QWidget* strip = details::makeCardStrip(detailView_);
    if (qzObj_) details::fillCardStrip(strip, *qzObj_);
    table_->reloadData();

    if (qzObj_) {
        if (const auto show = details::showSourceFor(*qzObj_)) screens.showSource = *show;
    }
    if (!isFromTripIt_) {
        addTripShown_ = true;
        navigationItem().rightItem = new ui::BarButtonItem(
            tr_(QStringLiteral("AddtoTrip")), ui::BarButtonItem::Style::Bordered,
            [this] { addTripAction(); }, this);
        navigationItemChanged();
    }
    return detailView_;
}

void QZDetailView::updateAirportData() {
    if (qzObj_) details::updateAirportData(*qzObj_, appDelegate().staticdatabase());
}

ui::TableViewCell* QZDetailView::cellForRowAtIndexPath(ui::TableView* table,
                                                       const ui::IndexPath& p) {
    const bool departure = p.section == 0;
    const QString id = departure ? QStringLiteral("departureCard") : QStringLiteral("arrivalCard");
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(id);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, id);
        cell->setBackgroundColor(Qt::transparent);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        details::makeCardRow(cell->contentView());
    }
    cell->contentView()->setVisible(bool(qzObj_));
    if (qzObj_) {
        details::CardSide side = details::cardSide(*qzObj_, departure);
        side.overnight = false;  // the compact card has no overnight badge
        details::fillCardRow(cell->contentView(), side, QStringLiteral("pop"));
    }
    return cell;
}

QWidget* QZDetailView::viewForHeaderInSection(ui::TableView*, int section) {
    if (section != 0) return nullptr;
    auto* header = new ui::View(QRect(0, 0, 320, 10));
    ui::setBackgroundColor(header, Qt::transparent);
    return header;
}

void QZDetailView::viewWillAppear(bool) {
    if (!table_) return;
    const ui::IndexPath selected = table_->indexPathForSelectedRow();
    if (selected.isValid()) table_->deselectRowAtIndexPath(selected, false);
    table_->flashScrollIndicators();
}

// ---------------------------------------------------------------- add to trip

void QZDetailView::addTripAction() {
    if (!qzObj_) return;
    if (!panel_) {
        AddTripsPanel::Layout layout;
        layout.size = kPanelSize;
        layout.tableHeight = kPanelTableHeight;
        layout.saveTitleKey = QStringLiteral("Done");
        // The trip flight keeps no date-line flag either.
        layout.datelineFlag = false;
        panel_ = new AddTripsPanel(trips_, layout, this);
        // The trip flight keeps no copy of the answer.
        panel_->setKeepsAnswer(false);
        panel_->onSaved = [this](const trips::TripPtr&) {
            registerForAlerts();
            closePanel();
        };
        // A flight already in the trip: after its alert, the same closing,
        // without a registration.
        panel_->onRefused = [this](trips::FileResult r) {
            if (r == trips::FileResult::Duplicate) closePanel();
        };
        panel_->onCancel = [this] { slidePanelAway(); };
    }
    panel_->setQzObj(qzObj_);
    QWidget* panel = panel_->getTripView(view());
    panel_->resetSelection();
    panel->move(0, kPopoverSize.height());
    panel->show();
    panel->raise();
    ui::animateWithDuration(view(), 0.2, [panel] { panel->move(0, kPanelTop); });
}

void QZDetailView::registerForAlerts() {
    // A saved flight is registered when alerts are on by default.
    if (UserDefaults::standard().stringForKey(QStringLiteral("DefaultNotification")) ==
        QLatin1String("YES"))
        trips_.registerForAlerts(qzObj_);
}

void QZDetailView::closePanel() {
    slidePanelAway();
    removeAddTripButton();
}

void QZDetailView::slidePanelAway() {
    if (!panel_ || !panel_->tripView()) return;
    QWidget* panel = panel_->tripView();
    if (panel_->tripName()) panel_->tripName()->resignFirstResponder();
    ui::animateWithDuration(
        view(), 0.3, [panel] { panel->move(0, kPopoverSize.height()); },
        [panel = QPointer<QWidget>(panel)] {
            if (panel) panel->hide();
        });
}

void QZDetailView::removeAddTripButton() {
    addTripShown_ = false;
    if (navigationItem().rightItem) navigationItem().rightItem->deleteLater();
    navigationItem().rightItem = nullptr;
    navigationItemChanged();
}

bool QZDetailView::handleEscapeKey() {
    if (panel_ && panel_->tripView() && panel_->tripView()->isVisible()) {
        panel_->cancelAddToTrip();
        return true;
    }
    return ui::ViewController::handleEscapeKey();
}

}  // namespace jl
