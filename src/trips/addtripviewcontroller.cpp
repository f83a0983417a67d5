/*
 * Edits one new flight and files it in a trip, as a form with a section for each field. The picker
 * screens are handed the shared tFlight_ itself, while the trip chooser and the notes editor
 * answer through callbacks; the table is then reloaded to show the result. save() checks the form,
 * adds the flight to the selected trip, stores both, and only then makes the calendar event, tells
 * the target and starts the sync. selectedTrip_ and isFromExist_ together say whether the trip was
 * picked from the list or made here.
 */
#include "addtripviewcontroller.h"

#include <QLocale>

#include "core/appstate.h"
#include "core/recents.h"
#include "core/servicevalues.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"
#include "screenkit/noteseditors.h"
#include "screenkit/searchsupport.h"
#include "services/services.h"
#include "services/trips/tripfiling.h"
#include "services/trips/tripsservice.h"
#include "trips/tripnameviewcontroller.h"

namespace jl {

namespace {

const QColor kPlaceholderGrey(128, 128, 128);
const QColor kHeaderText(76, 86, 108);

bool present(const QString& s) { return !s.isEmpty(); }

// The query's day (a device date) as a trip flight's wall-clock reading.
QDateTime wallClockOf(const QDateTime& deviceTime) {
    if (!deviceTime.isValid()) return {};
    const QDateTime local = deviceTime.toTimeZone(Clock::deviceZone());
    // The clock digits are kept and only labelled UTC, so no later zone conversion can move the
    // day. For example, 02:00 UTC on a device five hours behind UTC reads 21:00 of the day before,
    // and is stored as 21:00 UTC of that earlier day.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

}  // namespace

AddTripViewController::AddTripViewController(Services& services, bool tablet,
                                             ui::TableView::Style style, QObject* parent)
    : ui::ViewController(parent), services_(services), tablet_(tablet), style_(style) {}

// Cuts the callbacks first: this body does not delete the view that holds the table and the field,
// and either could still call its data source or delegate during the teardown.
AddTripViewController::~AddTripViewController() {
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
    if (flightNumber_) flightNumber_->setDelegate(nullptr);
}

// Called by save() after the flight is stored, never for a refusal. Without both a target and an
// action, nobody is told.
void AddTripViewController::done() {
    if (target_ && action_) action_();
}

void AddTripViewController::viewDidLoad() {
    setTitle(tr_(QStringLiteral("AddFlight")));
    ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());
    // The tablet editor draws its own 44-point toolbar at the top, so its table starts below that.
    const int top = tablet_ ? 44 : 0;
    table_ = new ui::TableView(QRect(0, top, 320, 416), style_, view());
    table_->setDataSource(this);
    table_->setDelegate(this);

    if (tablet_) {
        toolbar_ = new ui::Toolbar(QRect(0, 0, 320, 44), view());
        toolbar_->setTintColor(ui::barTint());
        auto* title = new ui::Label;
        title->setFixedSize(150, 44);
        title->setTextColor(Qt::white);
        title->setFontSize(20, true);
        title->setTextAlignment(ui::TextAlignment::Center);
        title->setText(tr_(QStringLiteral("AddFlight")));
        toolbar_->setItems(
            {ui::BarButtonItem::fixedSpace(64), ui::BarButtonItem::flexibleSpace(),
             new ui::BarButtonItem(title), ui::BarButtonItem::flexibleSpace(),
             new ui::BarButtonItem(QStringLiteral("Save"), ui::BarButtonItem::Style::Bordered,
                                   [this] { save(); })});
    } else {
        navigationItem().rightItem = new ui::BarButtonItem(
            tr_(QStringLiteral("Save")), ui::BarButtonItem::Style::Plain, [this] { save(); }, this);
        // tablet_ tells how this editor was asked to look, not which device it runs on, so the
        // device is checked separately: the phone layout shown on a tablet gets no Close button.
        if (!DeviceProfile::current().isTablet())
            navigationItem().leftItem = new ui::BarButtonItem(
                tr_(QStringLiteral("Close")), ui::BarButtonItem::Style::Bordered,
                [this] { closeAction(); }, this);
    }
    navigationItemChanged();

    // rowTexts() and the cells read tFlight_ without a null check, so it must exist before the
    // table first asks for rows. The current query fills in the airline, date and number; without
    // one the form starts blank.
    tFlight_ = std::make_shared<TripFlight>();
    if (const auto& h = appDelegate().history) {
        tFlight_->AirlineCode = h->AirlineCode;
        tFlight_->AirlineName = h->AirlineCodeDesc;
        tFlight_->DepartureDate = wallClockOf(h->DepartureDate);
        tFlight_->FlightNumber = h->FlightNumber;
    }
}

// Also runs on the return from a pushed picker, which was given tFlight_ to work on, so the reload
// brings its choice into the rows. The tapped row is deselected once, and then forgotten.
void AddTripViewController::viewDidAppear(bool) {
    if (tablet_) setPreferredSize(QSize(320, 450));
    if (!table_) return;
    table_->reloadData();
    if (lastTapped_.isValid()) table_->deselectRowAtIndexPath(lastTapped_, true);
    lastTapped_ = ui::noIndexPath();
}

QString AddTripViewController::dateText(const QDateTime& d) const {
    if (!d.isValid()) return {};
    // Only the exact midnight of the clock's date reads as "Today"; a date that carries a time,
    // such as 09:30 on the same day, is written out. Dates are built as UTC here to match the
    // wall-clock form that wallClockOf() gives.
    const QDateTime midnight(Clock::now().date(), QTime(0, 0), Qt::UTC);
    if (d == midnight) return tr_(QStringLiteral("Today"));
    return QLocale(QLocale::English).toString(d.date(), QStringLiteral("MMM d, yyyy"));
}

// Airline and airport sections return two strings, the code and then the name or its prompt; the
// other sections return one. cellForRowAtIndexPath relies on this to decide which string goes in
// the badge. An unknown section gives an empty list, which value() reads as empty text.
QStringList AddTripViewController::rowTexts(int section, int row) const {
    const TripFlight& f = *tFlight_;
    auto orKey = [](const QString& value, const char* key) {
        return present(value) ? value : tr_(QLatin1String(key));
    };
    switch (section) {
        case kTripSection:
            return {selectedTrip_ && present(selectedTrip_->tripName)
                        ? selectedTrip_->tripName
                        : tr_(QStringLiteral("Selecttrip"))};
        case kAirlineSection:
            return {f.AirlineCode, orKey(f.AirlineName, "SelectAirline")};
        case kFlightNoSection:
            return {orKey(f.FlightNumber, "EnterFlightNumber")};
        case kDepartureSection:
            return {dateText(f.DepartureDate)};
        case kArrivalSection:
            return {f.ArrivalDate.isValid() ? dateText(f.ArrivalDate)
                                            : tr_(QStringLiteral("SelectArrivalDateoptional"))};
        case kDepAirportSection:
            return {f.AirportCode, orKey(f.AirportName, "SelectDepartureAirport")};
        case kArrAirportSection:
            return {f.DAirportCode, orKey(f.DAirportName, "SelectArrivalAirport")};
        case kNotesSection:
            return {row == 0 ? QStringLiteral("Notes") : orKey(f.ConfNumber, "optional")};
    }
    return {};
}

double AddTripViewController::heightForHeaderInSection(ui::TableView*, int section) {
    return section == kNotesSection ? 10 : 32;
}

QWidget* AddTripViewController::viewForHeaderInSection(ui::TableView*, int section) {
    // Indexed by section number, so the order must follow the section constants. The notes section
    // has no entry and must return before the lookup.
    static const char* keys[] = {"TripName",      "Airline",     "FlightNo",
                                 "DepartureDate", "ArrivalDate", "DepartureAirport",
                                 "ArrivalAirport"};
    auto* header = new QWidget;
    if (section >= kNotesSection) return header;
    auto* l = new ui::Label(QRect(20, 6, 280, 24), header);
    l->setFontSize(15, true);
    l->setTextColor(kHeaderText);
    l->setShadow(Qt::white, QPoint(0, 1));
    l->setText(tr_(QLatin1String(keys[section])));
    return header;
}

double AddTripViewController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    // Only the notes text row grows. Its wrapped height is capped at 500 and gets 28 of margin: a
    // text 60 high makes a row of 88, and one 700 high a row of 528. With no notes it keeps the
    // common 44.
    if (p.section == kNotesSection && p.row == 1 && present(tFlight_->ConfNumber)) {
        const int h = ui::sizeWithFont(tFlight_->ConfNumber, ui::systemFont(13), 250).height();
        return std::min(h, 500) + 28;
    }
    return 44;
}

// Builds a cell once with all its subviews, then sets each of them again on every call, because a
// reused cell still shows what it had before. The subviews are found by tag: 1 the code, 2 the
// text, 3 the badge behind the code and 4 the icon.
ui::TableViewCell* AddTripViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                                const ui::IndexPath& p) {
    // Section and row are part of the identifier, as in "Form2_0", so a cell comes back only for
    // its own row. This keeps the tablet's number field from turning up in another section.
    const QString id = QStringLiteral("Form%1_%2").arg(p.section).arg(p.row);
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(id);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, id);
        QWidget* c = cell->contentView();
        auto* code = new ui::Label(QRect(10, 7, 56, 30), c);
        code->setTextAlignment(ui::TextAlignment::Center);
        code->setFontSize(16, true);
        code->setTextColor(Qt::white);
        ui::setTag(code, 1);
        auto* badge = new ui::ImageView(QRect(10, 7, 56, 30), QStringLiteral("fbg.png"), c);
        ui::setTag(badge, 3);
        // The badge is made after the code label and would cover it, so it is moved to the back.
        badge->lower();
        auto* text = new ui::Label(QRect(76, 4, 200, 36), c);
        ui::setTag(text, 2);
        auto* icon = new ui::ImageView(QRect(10, 7, 30, 30), QString(), c);
        ui::setTag(icon, 4);
        if (tablet_ && p.section == kFlightNoSection) {
            flightNumber_ = new ui::TextField(c);
            flightNumber_->setGeometry(10, 5, 270, 34);
            flightNumber_->setKeyboardType(ui::KeyboardType::PhonePad);
            flightNumber_->setPlaceholder(tr_(QStringLiteral("EnterFlightNumber")));
            flightNumber_->setFontSize(18, true);
            flightNumber_->setBackgroundColor(ui::rgb(247, 247, 247));
            flightNumber_->setAutocorrectionEnabled(false);
            flightNumber_->setReturnKeyType(ui::ReturnKeyType::Done);
            flightNumber_->setClearButtonMode(ui::ClearButtonMode::WhileEditing);
            flightNumber_->setAdjustsFontSizeToFitWidth(true);
            flightNumber_->setDelegate(this);
        }
    }
    QWidget* c = cell->contentView();
    auto* code = ui::viewWithTag<ui::Label>(c, 1);
    auto* badge = ui::viewWithTag<ui::ImageView>(c, 3);
    auto* text = ui::viewWithTag<ui::Label>(c, 2);
    auto* icon = ui::viewWithTag<ui::ImageView>(c, 4);
    const QStringList texts = rowTexts(p.section, p.row);
    const bool withCode = p.section == kAirlineSection || p.section == kDepAirportSection ||
                          p.section == kArrAirportSection;
    const QString codeText = withCode ? texts.value(0) : QString();
    code->setVisible(present(codeText));
    badge->setVisible(present(codeText));
    code->setText(codeText);
    QString value = withCode ? texts.value(1) : texts.value(0);
    // Entered values are bold and black; the prompts grey.
    bool isValue = false;
    switch (p.section) {
        case kTripSection:
            isValue = selectedTrip_ && present(selectedTrip_->tripName);
            break;
        case kAirlineSection:
            isValue = present(tFlight_->AirlineName);
            break;
        case kFlightNoSection:
            isValue = present(tFlight_->FlightNumber);
            break;
        case kDepartureSection:
            isValue = tFlight_->DepartureDate.isValid();
            break;
        case kArrivalSection:
            isValue = tFlight_->ArrivalDate.isValid();
            break;
        case kDepAirportSection:
            isValue = present(tFlight_->AirportName);
            break;
        case kArrAirportSection:
            isValue = present(tFlight_->DAirportName);
            break;
        case kNotesSection:
            isValue = p.row == 1 && present(tFlight_->ConfNumber);
            break;
    }
    QString iconName;
    if (p.section == kFlightNoSection) iconName = QStringLiteral("FlightNumber.png");
    if (p.section == kDepartureSection || p.section == kArrivalSection)
        iconName = QStringLiteral("date.png");
    icon->setImageNamed(iconName);
    icon->setVisible(present(iconName));
    // The text starts after whatever stands at the left, and its right edge stays at 280: with a
    // code it starts at 76 and is 204 wide, with an icon at 48 and 232 wide, with neither at 12
    // and 268 wide. The height follows the row less 8, so 36 in a common row.
    const int x = present(codeText) ? 76 : (present(iconName) ? 48 : 12);
    text->setGeometry(x, 4, 280 - x, int(heightForRowAtIndexPath(table, p)) - 8);
    if (p.section == kNotesSection && p.row == 0) {
        text->setFontSize(15);
        text->setTextColor(kHeaderText);
    } else if (p.section == kNotesSection) {
        text->setNumberOfLines(0);
        text->setFontSize(isValue ? 14 : 14, isValue);
        text->setTextColor(isValue ? Qt::black : kPlaceholderGrey);
    } else if (isValue) {
        text->setFontSize(18, true);
        text->setTextColor(Qt::black);
    } else {
        text->setFontSize(14);
        text->setTextColor(kPlaceholderGrey);
    }
    // Single-line rows shrink their text to fit; the notes wrap instead, as their row grows with
    // the text.
    text->setAdjustsFontSizeToFitWidth(p.section != kNotesSection, 11);
    text->setText(value);
    // On the tablet the number is typed in the row itself, so the field replaces the label and
    // icon. Its text is read from the current query, which textFieldDidEndEditing() updates before
    // it reloads the table.
    if (flightNumber_ && tablet_ && p.section == kFlightNoSection) {
        text->hide();
        icon->hide();
        const auto& h = appDelegate().history;
        flightNumber_->setText(h ? h->FlightNumber : QString());
    }
    cell->setAccessoryType(tablet_ && p.section == kFlightNoSection
                               ? ui::TableViewCell::AccessoryType::None
                               : ui::TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

void AddTripViewController::push(ui::ViewController* vc) {
    navigationItem().backTitle = tr_(QStringLiteral("Back"));
    if (navigationController()) navigationController()->pushViewController(vc, true);
}

void AddTripViewController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    // Remembered so that viewDidAppear() can clear the highlight when the pushed screen goes away.
    lastTapped_ = p;
    switch (p.section) {
        case kTripSection: {
            TripNameViewController* chooser = tablet_ ? new AddTripNameViewController(services_)
                                                      : new TripNameViewController(services_);
            chooser->setTarget(this);
            chooser->setNameAction(
                [this](const QString& name, const std::shared_ptr<TripObject>& trip) {
                    DisplaynameInTable(name, trip);
                });
            push(chooser);
            break;
        }
        case kAirlineSection: {
            push(screens::makeAirlinePicker(services_, tFlight_, tablet_));
            break;
        }
        case kFlightNoSection:
            // The tablet pushes nothing here, because its row already holds the text field.
            if (!tablet_) push(screens::makeFlightNumberEntry(tFlight_));
            break;
        case kDepartureSection:
        case kArrivalSection:
            // One picker serves both date rows, and the flag is true for the arrival. The airport
            // picker below works the other way round: its flag is true for the departure.
            push(screens::makeDatePicker(tFlight_, p.section == kArrivalSection));
            break;
        case kDepAirportSection:
        case kArrAirportSection:
            push(screens::makeAirportPicker(services_, tFlight_, p.section == kDepAirportSection,
                                            tablet_));
            break;
        case kNotesSection: {
            auto* notes = new NotesEditViewController;
            notes->setNavTitle(tr_(QStringLiteral("Notes")));
            notes->setNotesText(tFlight_->ConfNumber);
            notes->setTarget(this);
            notes->setAction([this](const QString& text) { saveNotesAction(text); });
            push(notes);
            break;
        }
        default:
            break;
    }
}

// A trip object means one picked from the list. Without it, a name makes a new trip that lives
// only in this editor until save() stores it, and save() uses isFromExist_ to decide whether the
// name must be unused and which status the trip gets.
void AddTripViewController::DisplaynameInTable(const QString& name,
                                               const std::shared_ptr<TripObject>& trip) {
    if (trip) {
        isFromExist_ = true;
        selectedTrip_ = trip;
    } else {
        isFromExist_ = false;
        // isNull() rather than isEmpty(): an empty but non-null name still makes a trip, which
        // save() refuses with its own message about the name. A null name leaves the selection as
        // it was.
        if (!name.isNull()) {
            auto made = std::make_shared<TripObject>();
            made->tripName = name;
            made->Status = kTripStatusAdded;
            selectedTrip_ = made;
        }
    }
    if (table_) table_->reloadData();
}

void AddTripViewController::saveNotesAction(const QString& text) {
    // The notes are kept in ConfNumber. The reload is needed for the row's height as well as its
    // text, since both depend on it.
    tFlight_->ConfNumber = text;
    if (table_) table_->reloadData();
}

void AddTripViewController::textFieldDidBeginEditing(ui::TextField* field) {
    field->setFontSize(18, true);
    field->setTextColor(Qt::black);
    field->setPlaceholder(QString());
}

// The text is turned into a number and back, so a field without a digit becomes "0", which save()
// refuses. The result goes to the flight and to the application's current query, because the field
// is filled from the query when its cell is next set up.
void AddTripViewController::textFieldDidEndEditing(ui::TextField* field) {
    const QString number = QString::number(service::intValue(field->text()));
    tFlight_->FlightNumber = number;
    if (const auto& h = appDelegate().history) h->FlightNumber = number;
    if (table_) table_->reloadData();
}

bool AddTripViewController::textFieldShouldReturn(ui::TextField* field) {
    field->resignFirstResponder();
    return true;
}

void AddTripViewController::ShowAlert(const QString& messageKey) {
    auto* alert = new ui::AlertView(QString(), tr_(messageKey), QStringLiteral("Ok"));
    alert->show();
}

void AddTripViewController::closeAction() { dismissEditor(true); }

void AddTripViewController::dismissEditor(bool animated) {
    // When the editor sits in a navigation controller, that controller is the one asked to
    // dismiss; otherwise the editor asks for itself.
    ui::ViewController* host = navigationController();
    (host ? host : this)->dismissModalViewControllerAnimated(animated);
}

// Returns an empty string when the flight was stored, otherwise the key of the message shown.
// Checks stop at the first failure, so a wholly blank form reports the missing airline before the
// missing trip. Until the duplicate test has passed, the selected trip's flights, start date and
// status are untouched, and the user can correct the form and try again.
QString AddTripViewController::save() {
    TripsService& trips = services_.trips();
    // Giving up the focus ends the edit, so that a number still being typed reaches tFlight_
    // through textFieldDidEndEditing() before the checks read it.
    if (flightNumber_ && flightNumber_->hasFocus()) flightNumber_->resignFirstResponder();
    TripFlight& f = *tFlight_;
    auto refuse = [this](const char* key) {
        const QString k = QLatin1String(key);
        ShowAlert(k);
        return k;
    };
    // Only a name typed here must be unused; a trip picked from the list would always clash with
    // itself.
    const bool typedName = selectedTrip_ && !isFromExist_;
    if (typedName && present(selectedTrip_->tripName) && trips.isNameTaken(selectedTrip_->tripName))
        return refuse("Trip already exists");
    if (selectedTrip_ && selectedTrip_->tripName.isEmpty()) return refuse("Please enter trip name");
    if (!present(f.AirlineName)) return refuse("SelectAirline");
    // A number without a digit reads as 0, which no flight carries.
    if (!present(f.FlightNumber) || service::intValue(f.FlightNumber) <= 0)
        return refuse("Entervalidflightnumber");
    if (!selectedTrip_) return refuse("Pleaseselectatrip");
    if (!present(f.AirportCode)) return refuse("SelectDepartureAirport");
    if (!present(f.DAirportCode)) return refuse("SelectArrivalAirport");

    // A reference, not a copy: for a trip picked from the list the changes below are made in the
    // shared object, which is why a failed store has to undo them.
    TripObject& trip = *selectedTrip_;
    if (f.trackingId.isEmpty()) f.updateTrackingId();
    if (trips::isDuplicateIn(f, trip)) {
        ShowAlert(QStringLiteral("Alreadyaddedtrip"));
        // The phone's editor closes; the tablet's popover stays.
        if (!tablet_) dismissEditor(true);
        return QStringLiteral("Alreadyaddedtrip");
    }
    services_.recents().saveRecentAirline(f.AirlineName, f.AirlineCode);
    services_.recents().saveRecentAirport(f.AirportName, f.AirportCode, f.City, f.CountryCode);
    services_.recents().saveRecentAirport(f.DAirportName, f.DAirportCode, f.DCity, f.DCountryCode);

    // Taken before addFlightSorted() runs, as the flights, the start date and the status are what
    // the failure branch puts back.
    const TripFlightList flightsBefore = trip.tripFlights;
    const QDateTime startBefore = trip.startdate;
    const int statusBefore = trip.Status;
    const bool rowChanged = trips::addFlightSorted(trip, tFlight_);
    // A trip made here is new; one picked from the list keeps a pending state and
    // is marked changed only when its own row changed.
    trip.Status = isFromExist_ ? trips::statusAfterAddingFlight(trip.Status, rowChanged)
                               : int(kTripStatusAdded);
    // A trip without a plenkoid leaves the flight's PlenkoTripId as it is.
    if (present(trip.plenkoid)) f.PlenkoTripId = trip.plenkoid;
    f.Status = kTripStatusAdded;
    if (!trips.saveTripAndFlight(trip, f)) {
        // Nothing was stored: the trip stays as it was, the editor stays open.
        trip.tripFlights = flightsBefore;
        trip.startdate = startBefore;
        trip.Status = statusBefore;
        return refuse("TripNotStored");
    }
    // The event once the flight has its row: its uid is made from the row.
    f.CalenadrIdentifier = trips.addToCalendar(f);
    trips.reload();
    // On the phone the editor is dismissed, without animation, before done() calls the target; on
    // the tablet nothing here closes the popover. The sync starts last, after the trips have been
    // reloaded and the target told.
    if (!tablet_) dismissEditor(false);
    done();
    trips.markChangedAndSync();
    return {};
}

}  // namespace jl
