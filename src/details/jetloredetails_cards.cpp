// The tablet detail screen's column of cards and its route map.
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "core/appstate.h"
#include "core/flightcard.h"
#include "core/flightends.h"
#include "core/flightobject.h"
#include "core/mapstyle.h"
#include "core/tripmodel.h"
#include "details/flightcardviews.h"
#include "details/jetloredetails.h"
#include "details/pushnotificationcell.h"
#include "details/tripcardvalues.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/view.h"
#include "screenkit/markers.h"
#include "screenkit/routeviews.h"
#include "screenkit/screenmakers.h"
#include "screenkit/screenstate.h"
#include "services/services.h"

namespace jl {

namespace {

// Fills the scrolling column from top to bottom. The two tickets and the map card sit at fixed
// heights, and below them a running y passes through the alert row, the trip cards and the notes
// and ends as the content height. createScrollBar makes the column anew, carrying the map and the
// alert cell over from the old one, while placeColumn only shifts the cards sideways, finding them
// by object name. Making the map also writes the flight's airports, position and title into the
// shared screen state. Taps on the tickets and on the map all lead to openFullMap.
constexpr int kTicketWidth = 532, kTicketHeight = 225;
constexpr int kTripCardWidth = 535, kNotesWidth = 525;
const QColor kBaggageBlue = QColor::fromRgbF(0.147f, 0.341f, 0.714f);
const QColor kNotesGreen(52, 141, 0);

using details::known;

using details::label;

// A grey caption over a big figure, centred in a column.
void column(QWidget* parent, int x, int y, int width, const QString& caption, const QString& value,
            double size, const QString& name) {
    // The caption takes y to y + 20 and the figure y + 20 to y + 54. Only the figure gets the
    // object name, and both tickets use the same names, so a lookup has to start from the ticket
    // it wants.
    label(parent, QRect(x, y, width, 20), 15, false, Qt::gray, caption, ui::TextAlignment::Center);
    auto* v = label(parent, QRect(x, y + 20, width, 34), size, true, Qt::black, value,
                    ui::TextAlignment::Center);
    v->setAdjustsFontSizeToFitWidth(true, 12);
    v->setObjectName(name);
}

// Hands back a plain QWidget, so a caller that still needs the concrete type keeps its own pointer
// before naming.
QWidget* named(QWidget* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The parent owns the button. Callers add it after a card's labels, because a later sibling lies
// on top and so catches taps over the whole frame.
ui::Button* clearButton(QWidget* parent, const QRect& frame, std::function<void()> action) {
    auto* b = new ui::Button(ui::Button::Type::Custom, parent);
    ui::setFrame(b, frame);
    b->addTarget(std::move(action));
    return b;
}

double number(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

}  // namespace

// ---------------------------------------------------------------- the column

QWidget* JetloreDetails::card(const QString& name) const {
    // Looks only at the direct children of the content, so a label inside a card can't match.
    // Gives null before the first build and for a card this flight doesn't have; placeColumn
    // counts on that to skip cards.
    if (!scrollView_ || !scrollView_->widget()) return nullptr;
    return scrollView_->widget()->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

int JetloreDetails::contentHeight() const { return contentHeight_; }

int JetloreDetails::scrollOffset() const {
    return scrollView_ ? scrollView_->verticalScrollBar()->value() : 0;
}

void JetloreDetails::setScrollOffset(int y) {
    // The scroll bar clamps y to its range, so an offset past the end lands on the last position.
    if (scrollView_) scrollView_->verticalScrollBar()->setValue(y);
}

// Replaces the column if there is one, then builds the cards for isVertical_. The steps from here
// to contentHeight_ depend on order: each card that follows the map starts at the y the one before
// it returned.
void JetloreDetails::createScrollBar() {
    int offset = 0;
    if (scrollView_) {
        // Read while scrollView_ still points at the old column; the new one would report its own
        // start position.
        offset = scrollOffset();
        // The kept views leave the old column before it goes.
        if (pushCellInfo_) pushCellInfo_->setParent(view());
        // A child widget is deleted with its parent, so a map left in the old column would go with
        // it. Moved out, it keeps its region, route and pins, and createMapView puts it into the
        // new card.
        if (map_) map_->setParent(view());
        if (pushCellInfo_) pushCellInfo_->hide();
        if (map_) map_->hide();
        // The old column goes once the event that asked for the rebuild is over.
        scrollView_->hide();
        // Until the deferred delete runs, both columns are children of the view; with its name
        // cleared, the old one can't be found as "cards".
        scrollView_->setObjectName(QString());
        scrollView_->deleteLater();
    }
    const Frames frames = framesFor(isVertical_);
    const int contentWidth = frames.column;
    scrollView_ = new QScrollArea(view());
    scrollView_->setObjectName(QStringLiteral("cards"));
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tall bar beside the cards is copied from the looks it keeps.
    scrollView_->setVerticalScrollBar(new ui::ScrollBar(Qt::Vertical));
    // No style sheet here: one on the column makes every label of its cards go
    // through the style-sheet style when the column is rebuilt on a turn. The
    // frameless area paints no background of its own; its viewport and content
    // are kept from filling theirs below.
    scrollView_->setAutoFillBackground(false);
    ui::setFrame(scrollView_, frames.cards);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    // The height is provisional. The width has to be right already, because addAlertRow takes its
    // width from the content; the final height is set once the notes are placed.
    content->resize(contentWidth, 920);
    scrollView_->setWidget(content);
    scrollView_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    // The map card ends at 534 + 340 = 874, so the first card of variable height starts at 915,
    // leaving a gap of 41. An alert row moves that start down by 128, to 1043.
    int y = 915;
    if (qzObj_) {
        addDepartureTicket(content);
        addArrivalTicket(content);
        if (offersAlertRow()) {
            addAlertRow(content, 915);
            y = 1043;
        }
    }
    if (selectedTF_) y = addTripCards(content, y);
    // The notes come last in the column, so what addNotesCard returns is the height of the whole
    // content. placeColumn uses it again on a turn.
    contentHeight_ = addNotesCard(content, y);
    content->resize(contentWidth, contentHeight_);
    // The map card has a fixed place between the tickets and the rest, so it takes no part in the
    // running y and can be built last.
    createMapCard(content);

    scrollView_->show();
    scrollView_->raise();
    if (toolBar_) toolBar_->raise();
    // Done after the content has its final height and the area is shown, since a scroll bar cuts
    // the value to its current range. On a first build the offset is 0.
    setScrollOffset(offset);
    // Another rebuild within the half second may delete this area, so the delayed call holds a
    // guarded pointer and does nothing once it is gone.
    QPointer<QScrollArea> area(scrollView_);
    performAfterDelay(this, 0.5, [area] {
        if (area) area->verticalScrollBar()->update();  // the indicators show once
    });
}

void JetloreDetails::placeColumn() {
    // Needs a built column. Only x and the alert row's width depend on the orientation; each card
    // keeps its y, which is why contentHeight_ stays valid without a new build.
    const Frames frames = framesFor(isVertical_);
    ui::setFrame(scrollView_, frames.cards);
    QWidget* content = scrollView_->widget();
    content->resize(frames.column, contentHeight_);
    const auto moveTo = [this](const char* name, int x) {
        if (QWidget* w = card(QLatin1String(name))) w->move(x, w->y());
    };
    for (const char* name : {"departureTicket", "arrivalTicket"}) moveTo(name, frames.ticketX);
    for (const char* name : {"confirmationCard", "travellersCard", "passengersCard", "bookingCard"})
        moveTo(name, frames.tripCardX);
    moveTo("notesCard", frames.notesX);
    // The button is 170 wide and ends at the right edge of the notes' column: notesX + 525 - 170 =
    // notesX + 355. addNotesCard works out the same place, so the two have to change together.
    moveTo("addNotesButton", frames.notesX + kNotesWidth - 170);
    moveTo("mapCard", frames.mapX);
    // The cell outlives rebuilds. When a rebuild offers no alert row, it stays hidden under the
    // screen's view, and then it must not be laid out as part of this column.
    if (pushCellInfo_ && pushCellInfo_->parentWidget() == content) {
        ui::setFrame(pushCellInfo_,
                     QRect(0, pushCellInfo_->y(), frames.column, PushNotificationCell::kHeight));
        pushCellInfo_->reloadData(isVertical_);
    }
    storeDefaultMapStyleIfUnset(false);  // as a build of the map card does
}

// ---------------------------------------------------------------- tickets

int JetloreDetails::addDepartureTicket(QWidget* content) {
    // Needs qzObj_, which createScrollBar checks first. The ticket takes 25 to 250 in the column;
    // the returned bottom edge isn't used there, since the arrival ticket has a fixed place of its
    // own.
    FlightObject& f = *qzObj_;
    const details::CardSide c = details::cardSide(f, true);
    const bool cancelled = f.StatusCode == QLatin1String("C") || f.StatusCode == QLatin1String("U");
    auto* t = new ui::ImageView(
        QRect(framesFor(isVertical_).ticketX, 25, kTicketWidth, kTicketHeight),
        cancelled ? QStringLiteral("departticket_c.png") : QStringLiteral("ipadcellbg.png"),
        content);
    named(t, "departureTicket");
    label(t, QRect(20, 8, 260, 24), 18, false, Qt::white,
          tr_(QStringLiteral("DepartureInformation")));
    // The aircraft that really flies wins over the planned one; if neither is known, the header's
    // right side stays empty.
    const QString type =
        known(f.ActualAircraftType) ? f.ActualAircraftType : f.ScheduledAircraftType;
    if (known(type))
        label(t, QRect(280, 9, 232, 22), 16, false, Qt::white,
              tr_(QStringLiteral("Aircraft")) + QStringLiteral("  ") + type,
              ui::TextAlignment::Right);
    auto* airport = label(t, QRect(20, 42, 400, 24), 18, true, Qt::black, f.AirportName);
    airport->setAdjustsFontSizeToFitWidth(true, 12);
    label(t, QRect(420, 42, 70, 24), 15, false, Qt::gray, f.AirportCode, ui::TextAlignment::Center);
    new ui::ImageView(QRect(490, 46, 16, 16), QStringLiteral("arrow.png"), t);

    // With an estimate the first column shows it under the message for the flight's status, and
    // the scheduled time moves to the second column at 165. Without one the scheduled time takes
    // the first column. A status with no entry in depMessage_ gives an empty caption.
    if (c.hasEstimate) {
        column(t, 15, 78, 150, depMessage_.value(f.StatusCode), c.estimated, 25, "estimated");
        column(t, 165, 78, 130, tr_(QStringLiteral("Scheduled")), c.scheduled, 24, "scheduled");
    } else {
        column(t, 15, cancelled ? 72 : 78, 150, tr_(QStringLiteral("Scheduled")), c.scheduled, 24,
               "scheduled");
    }
    if (known(c.terminal))
        column(t, 300, 78, 100, tr_(QStringLiteral("Terminal")), c.terminal, 28, "terminal");
    if (known(c.gate)) column(t, 400, 78, 100, tr_(QStringLiteral("Gate")), c.gate, 24, "gate");
    // The time is put before the word only when it is known; otherwise the word stands alone.
    const QString delay =
        known(c.delayTime) ? c.delayTime + QStringLiteral("  ") + c.delayWord : c.delayWord;
    label(t, QRect(15, 140, 150, 20), 15, false, c.delayColour, delay, ui::TextAlignment::Center)
        ->setAdjustsFontSizeToFitWidth(true, 9);
    if (c.strip != details::CardSide::Strip::None) {
        auto* strip = new ui::ImageView(QRect(409, 180, 103, 29), c.stripImage(), t);
        named(strip, "strip");
        label(strip, QRect(4, 0, 95, 29), 14, true, Qt::white, c.stripText,
              ui::TextAlignment::Center)
            ->setAdjustsFontSizeToFitWidth(true, 8);
    }
    if (f.StatusCode == QLatin1String("A") || f.StatusCode == QLatin1String("L"))
        named(new ui::ImageView(QRect(218, 160, 96, 44), QStringLiteral("departed.png"), t),
              "stamp");
    // Added last so that it covers every label and picture of the ticket; a tap anywhere on it
    // opens the map for the departure airport.
    clearButton(t, t->rect(), [this] { showDepAirport(); });
    return 25 + kTicketHeight;
}

int JetloreDetails::addArrivalTicket(QWidget* content) {
    // Built like the departure ticket but from the flight's D fields and the arrival side of
    // cardSide. It takes 280 to 505, which leaves 30 below the departure ticket and 29 above the
    // map card. Needs qzObj_ too.
    FlightObject& f = *qzObj_;
    const details::CardSide c = details::cardSide(f, false);
    const bool cancelled = f.StatusCode == QLatin1String("C") || f.StatusCode == QLatin1String("U");
    auto* t = new ui::ImageView(
        QRect(framesFor(isVertical_).ticketX, 280, kTicketWidth, kTicketHeight),
        cancelled ? QStringLiteral("arrivalticket_c.png") : QStringLiteral("ipadarrcell.png"),
        content);
    named(t, "arrivalTicket");
    label(t, QRect(20, 8, 260, 24), 18, false, Qt::white,
          tr_(QStringLiteral("ArrivalInformation")));
    const QString air = f.getAirTime();
    if (known(air))
        label(t, QRect(280, 9, 232, 22), 16, false, Qt::white,
              tr_(QStringLiteral("Airtime")) + QStringLiteral("  ") + air,
              ui::TextAlignment::Right);
    auto* airport = label(t, QRect(20, 42, 400, 24), 18, true, Qt::black, f.DAirportName);
    airport->setAdjustsFontSizeToFitWidth(true, 12);
    label(t, QRect(420, 42, 70, 24), 15, false, Qt::gray, f.DAirportCode,
          ui::TextAlignment::Center);
    new ui::ImageView(QRect(490, 46, 16, 16), QStringLiteral("arrow.png"), t);

    if (c.hasEstimate) {
        column(t, 15, 78, 150, arrMessage_.value(f.StatusCode), c.estimated, 25, "estimated");
        column(t, 165, 78, 130, tr_(QStringLiteral("Scheduled")), c.scheduled, 24, "scheduled");
    } else {
        column(t, 15, 78, 150, tr_(QStringLiteral("Scheduled")), c.scheduled, 24, "scheduled");
    }
    if (c.overnight)
        named(new ui::ImageView(QRect(150, 100, 20, 20), QStringLiteral("overnight.png"), t),
              "overnight")
            ->setProperty("tag", 12);
    if (known(c.terminal))
        column(t, 300, 78, 100, tr_(QStringLiteral("Terminal")), c.terminal, 28, "terminal");
    if (known(c.gate)) column(t, 400, 78, 100, tr_(QStringLiteral("Gate")), c.gate, 24, "gate");
    const QString delay =
        known(c.delayTime) ? c.delayTime + QStringLiteral("  ") + c.delayWord : c.delayWord;
    label(t, QRect(15, 140, 150, 20), 15, false, c.delayColour, delay, ui::TextAlignment::Center)
        ->setAdjustsFontSizeToFitWidth(true, 9);
    // Shares its line with the delay text, which ends at x 165, where this label starts.
    if (known(c.claim))
        named(label(t, QRect(165, 140, 130, 20), 15, false, kBaggageBlue,
                    tr_(QStringLiteral("Baggage")) + QStringLiteral("  ") + c.claim,
                    ui::TextAlignment::Center),
              "baggage");
    if (c.strip != details::CardSide::Strip::None) {
        auto* strip = new ui::ImageView(QRect(409, 180, 103, 29), c.stripImage(), t);
        named(strip, "strip");
        label(strip, QRect(4, 0, 95, 29), 14, true, Qt::white, c.stripText,
              ui::TextAlignment::Center)
            ->setAdjustsFontSizeToFitWidth(true, 8);
    }
    // With a baggage claim shown, the stamp moves 20 to the right, from 218 to 238. Unlike the
    // departure stamp, it needs status L; A is not enough here.
    if (f.StatusCode == QLatin1String("L"))
        named(new ui::ImageView(QRect(known(c.claim) ? 238 : 218, 160, 96, 49),
                                QStringLiteral("arrived.png"), t),
              "stamp");
    clearButton(t, t->rect(), [this] { showArrAirport(); });
    return 280 + kTicketHeight;
}

// ---------------------------------------------------------------- alert row

bool JetloreDetails::offersAlertRow() const {
    // The row needs every condition at once: the setting must read exactly "YES", so an unset one
    // counts as off, the flight must not be an older one, and a device token must be stored.
    const UserDefaults& d = UserDefaults::standard();
    if (d.stringForKey(QStringLiteral("DefaultNotification")) != QLatin1String("YES")) return false;
    if (isOlderFlight() || !known(d.stringForKey(QStringLiteral("APNSDeviceToken")))) return false;
    auto endedOrCancelled = [](const std::shared_ptr<FlightObject>& f) {
        return f && (f->StatusCode == QLatin1String("L") || f->StatusCode == QLatin1String("C"));
    };
    // The trip flight holds a flight object of its own, so both are checked, and an L or C in
    // either one hides the row. A null object counts as not ended.
    if (selectedTF_ && endedOrCancelled(selectedTF_->qzobj)) return false;
    return !endedOrCancelled(qzObj_);
}

void JetloreDetails::addAlertRow(QWidget* content, int y) {
    const QRect frame(0, y, content->width(), PushNotificationCell::kHeight);
    // The cell is made once and then kept. Its flight, its origin and its callback are set only
    // here, so a later rebuild just moves it into the new column and reloads it for the
    // orientation.
    if (!pushCellInfo_) {
        pushCellInfo_ = new PushNotificationCell(services_, frame, content);
        pushCellInfo_->setObjectName(QStringLiteral("alertRow"));
        if (isFromTrips())
            pushCellInfo_->setTf(selectedTF_);
        else
            pushCellInfo_->setQzObj(qzObj_);
        pushCellInfo_->setFromTrips(isFromTrips());
        // Filed through the card's popover: the screen shows a flight of the trips now.
        pushCellInfo_->onFiled = [this] { fromTrips_ = true; };
        pushCellInfo_->updatewithOrientation(isVertical_);
    } else {
        pushCellInfo_->setParent(content);
        ui::setFrame(pushCellInfo_, frame);
        pushCellInfo_->reloadData(isVertical_);
    }
    pushCellInfo_->show();
}

// ---------------------------------------------------------------- trip cards

int JetloreDetails::addTripCards(QWidget* content, int y) {
    // Needs selectedTF_. Each card that has something to show moves y on, and the rest take no
    // room. With no card at all, the notes still start 40 below the y passed in.
    const TripCardValues v = tripCardValues(*selectedTF_);
    const int x = framesFor(isVertical_).tripCardX;

    if (v.hasConfirmation()) {
        auto* card = new ui::ImageView(QRect(x, y, kTripCardWidth, v.confirmationHeight()),
                                       known(v.airlineConf) && known(v.bookingConf)
                                           ? QStringLiteral("confcellbg1.png")
                                           : QStringLiteral("confcellbg.png"),
                                       content);
        named(card, "confirmationCard");
        // row is the offset inside the card, y the place in the column. With both numbers known
        // the lines sit at 12 and 54 in the card and y grows by 54 + 44 = 98; with only one known,
        // that one is at 12.
        int row = 0;
        auto addRow = [&](const char* key, const QString& value) {
            label(card, QRect(20, 12 + row, 200, 24), 14, false, Qt::black,
                  tr_(QLatin1String(key)));
            auto* v = label(card, QRect(220, 10 + row, 295, 28), 18, true, Qt::black, value);
            v->setAdjustsFontSizeToFitWidth(true, 10);
            row += 42;
        };
        if (known(v.airlineConf)) {
            addRow("Airline Confirmation", v.airlineConf);
            y += 54;
        }
        if (known(v.bookingConf)) {
            addRow("Booking Confirmation", v.bookingConf);
            y += 44;
        }
    }

    // The card starts 40 below y and is 44 high per person plus 20. With y at 1000 and two people
    // it takes 1040 to 1148 and y becomes 1138, so a following people card starts at 1178, 30
    // lower. An empty list leaves y alone.
    auto people = [&](const QList<TripCardValues::Person>& list, const char* name) {
        if (list.isEmpty()) return;
        auto* card = new ui::ImageView(QRect(x, y + 40, kTripCardWidth, 44 * int(list.size()) + 20),
                                       QStringLiteral("passengerinfoipad.png"), content);
        named(card, name);
        for (int i = 0; i < list.size(); ++i) {
            const int top = 10 + 44 * i;
            label(card, QRect(20, top + 10, 300, 24), 15, false, Qt::black, list[i].name)
                ->setAdjustsFontSizeToFitWidth(true, 9);
            if (known(list[i].right))
                label(card, QRect(320, top + 10, 195, 24), 14, false, Qt::darkGray, list[i].right,
                      ui::TextAlignment::Right)
                    ->setAdjustsFontSizeToFitWidth(true, 9);
            // The line separates neighbours, so the last person gets none.
            if (i + 1 < list.size()) {
                auto* rule = new ui::View(QRect(10, top + 44, kTripCardWidth - 20, 1), card);
                ui::setBackgroundColor(rule, QColor(221, 221, 221));
            }
        }
        y += 44 * int(list.size()) + 50;
    };
    people(v.travellers, "travellersCard");
    people(v.passengers, "passengersCard");

    if (v.hasBooking()) {
        auto* card = new ui::ImageView(QRect(x, y + 20, kTripCardWidth, 145),
                                       QStringLiteral("bookinginfoipad.png"), content);
        named(card, "bookingCard");
        int line = 30;
        // An unknown line is skipped without leaving a gap: line moves by 30 only after one is
        // shown.
        for (const QString& text : {v.siteName, v.siteUrl, v.sitePhone}) {
            if (!known(text)) continue;
            // The larger black style belongs to the site name, not to whatever comes first. If the
            // name is unknown, the next known text starts at 30 in the smaller grey style.
            const bool first = text == v.siteName;
            label(card, QRect(110, line, 400, 24), first ? 16 : 14, false,
                  first ? QColor(Qt::black) : QColor(Qt::darkGray), text)
                ->setAdjustsFontSizeToFitWidth(true, 9);
            line += 30;
        }
        clearButton(card, card->rect(), [this] { reservationClick(); });
        bookingCard_ = card;
        y += 175;
    }
    return y + 40;
}

// ---------------------------------------------------------------- notes

int JetloreDetails::addNotesCard(QWidget* content, int y) {
    // Builds either the button or the card, never both, and points notesAnchor_ at the one it
    // made. The return value is the end of the column, including the space below.
    const QString note = noteText();
    if (note.isEmpty()) {
        auto* b = new ui::Button(ui::Button::Type::Custom, content);
        named(b, "addNotesButton");
        // At the right edge of the notes' column.
        ui::setFrame(b, QRect(framesFor(isVertical_).notesX + kNotesWidth - 170, y + 10, 170, 40));
        b->setBackgroundImage(QStringLiteral("addNote.png"));
        b->setTitle(tr_(QStringLiteral("Add Notes")));
        b->setFont(ui::systemFont(13));
        b->setTitleColor(kNotesGreen);
        b->addTarget([this] { addNotesAction(); });
        notesAnchor_ = b;
        return y + 70;
    }
    // Measured with the same font size and width, 13 and 490, that the body label uses below; they
    // have to stay equal or the card won't fit its text. The height stops at 420. A note 100 high
    // gives a card of 180 and returns y + 220, which leaves 40 below the card.
    const int h = ui::sizeWithFont(note, ui::systemFont(13), 490).height();
    const int noteHeight = std::min(h, 420);
    auto* card =
        new ui::ImageView(QRect(framesFor(isVertical_).notesX, y, kNotesWidth, noteHeight + 80),
                          QStringLiteral("notesbg.png"), content);
    named(card, "notesCard");
    label(card, QRect(20, 15, 400, 20), 14, true, kNotesGreen, tr_(QStringLiteral("Notes")));
    auto* body = label(card, QRect(20, 45, 490, noteHeight), 13, false, Qt::black, note);
    body->setNumberOfLines(0);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->setObjectName(QStringLiteral("noteText"));
    clearButton(card, card->rect(), [this] { updateNotesAction(); });
    notesAnchor_ = card;
    return y + noteHeight + 120;
}

// ---------------------------------------------------------------- map card

void JetloreDetails::createMapCard(QWidget* content) {
    // Makes a new card for each column; the previous one goes with its column. The map itself may
    // be older than the card.
    mapView_ = new ui::View(QRect(framesFor(isVertical_).mapX, 534, 520, 340), content);
    named(mapView_, "mapCard");
    new ui::ImageView(QRect(0, 11, 529, 340), QStringLiteral("mapbg.png"), mapView_);
    // Comes before createMapView, which takes the type of a new map from selectMapStyle.
    storeDefaultMapStyleIfUnset(false);
    createMapView();
    // The caption reads "City To DCity", so it is left out unless both cities are known.
    if (qzObj_ && known(qzObj_->City) && known(qzObj_->DCity)) {
        auto* route = label(mapView_, QRect(40, 312, 420, 20), 15, false, Qt::black,
                            qzObj_->City + QLatin1Char(' ') + tr_(QStringLiteral("To")) +
                                QLatin1Char(' ') + qzObj_->DCity);
        route->setObjectName(QStringLiteral("mapRoute"));
        new ui::ImageView(QRect(15, 314, 16, 16), QStringLiteral("arrow.png"), mapView_);
    }
    mapView_->show();
}

void JetloreDetails::createMapView() {
    // Without a card there is nowhere to put the map, so nothing happens. A new map gets its type,
    // flight details and route here; a kept one is only moved into the card, with its pins and
    // route as they were.
    if (!mapView_) return;
    if (!map_) {
        map_ = new map::MapView(QRect(15, 25, 500, 280), mapView_);
        map_->setDelegate(this);
        map_->setMapType(mapTypeForStyle(selectMapStyle()));
        getMapDetailView();
        showMapDirection();
    }
    map_->setParent(mapView_);
    ui::setFrame(map_, QRect(15, 25, 500, 280));
    // Moving a widget to another parent hides it, so a kept map has to be shown again.
    map_->show();
    auto* tape = new ui::ImageView(QRect(mapView_->width() / 2 - 80, 0, 175, 35),
                                   QStringLiteral("tape.png"), mapView_);
    tape->raise();
    // Lies over the whole card, map included, so a tap anywhere opens the full map and the small
    // map gets no touches of its own.
    auto* full = clearButton(mapView_, QRect(0, 0, 520, 340), [this] { showFullMap(); });
    full->setObjectName(QStringLiteral("fullMapButton"));
    full->raise();
}

void JetloreDetails::getMapDetailView() {
    AppDelegateState& state = appDelegate();
    ScreenState& screens = screenState();
    // Set even when there is no flight; the details below are then left as they were.
    state.isFlightSelected = true;
    if (!qzObj_) return;
    screens.timeStamp = getTimeStampFromOffsets(*qzObj_);
    screens.flightPosition = flightPositionOf(*qzObj_);
    screens.airLineName = qzObj_->AirlineName + QLatin1Char(' ') + qzObj_->FlightNumber;
}

namespace {

// The answer's airport of that code; else one made from the flight's own values
// (never a record left behind by an earlier flight).
std::shared_ptr<const AggregatedAirport> airportOf(const AirportList& answer, const FlightObject& f,
                                                   bool departure) {
    const QString code = departure ? f.AirportCode : f.DAirportCode;
    if (auto a = answerAirport(answer, code)) return a;
    // Coordinates are copied as text. One the flight doesn't have is read as 0 by number() when
    // the route is built.
    auto own = std::make_shared<AggregatedAirport>();
    own->AirportCode = code;
    own->Name = departure ? f.AirportName : f.DAirportName;
    own->City = departure ? f.City : f.DCity;
    own->CountryCode = departure ? f.CountryCode : f.DCountryCode;
    own->Latitude = departure ? f.Latitude : f.DLatitude;
    own->Longitude = departure ? f.Longitude : f.DLongitude;
    return own;
}

}  // namespace

void JetloreDetails::showMapDirection() {
    if (!map_ || !qzObj_) return;
    ScreenState& screens = screenState();
    const AirportList& airports = *services_.status().answer().AggregatedAirportObjects;
    screens.sourceAirport = airportOf(airports, *qzObj_, true);
    screens.destAirport = airportOf(airports, *qzObj_, false);
    screens.isAsded = false;

    // Clears the former route and annotations first, so calling this again on the same map doesn't
    // draw a second route or double the pins.
    for (const auto& layer : {route_}) {
        if (layer) map_->removeLayer(layer);
    }
    if (!map_->annotations().isEmpty()) map_->removeAnnotations(map_->annotations());
    const map::Coordinate dep{number(screens.sourceAirport->Latitude),
                              number(screens.sourceAirport->Longitude)};
    const map::Coordinate arr{number(screens.destAirport->Latitude),
                              number(screens.destAirport->Longitude)};
    points_ = {dep, arr};
    // The rectangle has the size of the map's frame in createMapView, 500 by 280. A change to one
    // needs the same change to the other.
    route_ = std::make_shared<FMapRoute>(
        GeoLocation(dep.latitude, dep.longitude), GeoLocation(arr.latitude, arr.longitude),
        QRectF(0, 0, 500, 280), *services_.status().answer().JetloreObjects);
    // The aircraft the route draws goes on the map as an annotation of its own
    // (its view and callout below), once the paint that collected it is over.
    QPointer<map::MapView> map = map_;
    // The callback may run after the map is gone, so it holds a guarded pointer rather than the
    // screen. The check for an annotation already there keeps repeated paints from adding the same
    // aircraft twice.
    route_->onAircraft = [map](const std::shared_ptr<FlightAnotation>& plane) {
        performAfterDelay(map.data(), 0, [map, plane] {
            if (map && !map->annotations().contains(plane)) map->addAnnotation(plane);
        });
    };
    map_->addLayer(route_);
    auto source = std::make_shared<SourcePin>(dep);
    source->airportName = screens.sourceAirport->Name;
    auto dest = std::make_shared<DestPin>(arr);
    dest->airportName = screens.destAirport->Name;
    map_->addAnnotations({source, dest});
    // Set before the region, so that the region is fitted inside the margins.
    map_->setFitMargins(QMargins(30, 30, 30, 30));  // the pins stay whole
    map_->setRegion(route_->region());
    screens.FirsttimeLoaded = false;
}

void JetloreDetails::upadateMap() {
    // Applies the chosen map style to the map, making the map if the card has none. The second
    // check of map_ is needed because createMapView makes nothing when there is no card.
    if (!isViewLoaded()) return;
    if (!map_) createMapView();
    if (!map_) return;
    map_->setMapType(mapTypeForStyle(selectMapStyle()));
    if (route_) {
        route_->mapRegionChanged(*map_);
        route_->setHidden(false);
    }
}

// Gives a view for the aircraft and for the two airport pins; any other annotation gets null.
// Views are reused by identifier, so each branch sets the annotation again, as a reused view may
// still carry an earlier one.
map::AnnotationView* JetloreDetails::viewForAnnotation(map::MapView& map,
                                                       const std::shared_ptr<map::Annotation>& a) {
    using Color = map::PinAnnotationView::PinColor;
    if (std::dynamic_pointer_cast<FlightAnotation>(a)) {
        // The route paints the aircraft; this view carries its callout, in front.
        const QString id = QStringLiteral("FlightAnotationIdentifier");
        map::AnnotationView* v = map.dequeueReusableAnnotationView(id);
        if (!v) v = new map::AnnotationView(a, id);
        v->setAnnotation(a);
        v->setFrame(QRectF(0, 0, 70, 40));
        v->setCanShowCallout(true);
        v->setZPosition(1);
        return v;
    }
    const bool source = bool(std::dynamic_pointer_cast<SourcePin>(a));
    if (!source && !std::dynamic_pointer_cast<DestPin>(a)) return nullptr;
    const QString id =
        source ? QStringLiteral("sourceAirportIdentifier") : QStringLiteral("destAirport");
    // The cast gives null both when nothing is waiting for reuse and when the view is of another
    // type, and a new pin is made in either case.
    auto* v = dynamic_cast<map::PinAnnotationView*>(map.dequeueReusableAnnotationView(id));
    if (!v) v = new map::PinAnnotationView(a, id);
    v->setAnnotation(a);
    v->setPinColor(source ? Color::Green : Color::Red);
    v->setAnimatesDrop(true);
    v->setCanShowCallout(true);
    return v;
}

void JetloreDetails::regionDidChange(map::MapView& map, bool) {
    if (!route_) return;
    // The route is worked out for the new region before it is shown; the other way round it could
    // appear at its old place.
    route_->mapRegionChanged(map);
    route_->setHidden(false);
}

// ---------------------------------------------------------------- full map

QString JetloreDetails::fullMapClassName(double systemVersion) {
    return systemVersion > 4.0 ? QStringLiteral("ShowFullMapView_4")
                               : QStringLiteral("ShowFullMapView");
}

// The number tells the map screen what was tapped: 0 the map card, 1 the departure ticket, 2 the
// arrival ticket.
void JetloreDetails::showFullMap() { openFullMap(0); }
void JetloreDetails::showDepAirport() { openFullMap(1); }
void JetloreDetails::showArrAirport() { openFullMap(2); }

void JetloreDetails::openFullMap(int ticket) {
    // Without a navigation controller there is nothing to push onto, so the tap does nothing.
    if (!navigationController()) return;
    const bool four = fullMapClassName(DeviceProfile::current().systemVersion) ==
                      QLatin1String("ShowFullMapView_4");
    ui::ViewController* screen = screens::makeFlightMap(services_, four, qzObj_, ticket);
    navigationController()->pushViewController(screen, false);
    // Called for its effect on the pushed screen, not for its answer, to pass on the current
    // orientation. This screen keeps only portrait or not, so either landscape is passed as
    // LandscapeLeft.
    screen->shouldAutorotateToInterfaceOrientation(
        isVertical_ ? ui::InterfaceOrientation::Portrait : ui::InterfaceOrientation::LandscapeLeft);
}

}  // namespace jl
