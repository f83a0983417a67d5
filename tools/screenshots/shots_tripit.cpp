// The TripIt settings (signed in and out, signing in, while the secret store has
// not answered) and information screens, and a TripIt flight's detail screen.
#include "core/flightobject.h"
#include "core/localstore.h"
#include "core/tripitrecords.h"
#include "core/tripitsettings.h"
#include "core/tripmodel.h"
#include "core/tripstore.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/openurl.h"
#include "platform/system/secretstore.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/tableview.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "services/tripit/tripitclient.h"
#include "settings/tripitsettingview.h"
#include "shots.h"
#include "standin.h"
#include "unansweringstore.h"

namespace {

// Secrets in the shot's own folder; signed in is having the four token items.
void signIn(jl::shots::Env& env, bool in) {
    // The backend is chosen before the client is touched, so that the discarding and adding below
    // work on files and not on the desktop's secret store.
    jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::File);
    jl::TripItClient& c = env.services().tripIt();
    // The OAuth object has to be created before oauthAPI() is used in the next line.
    c.createOAuthAPI();
    // Discarding comes first in both cases: signed out is then simply the state with nothing
    // added, and signed in starts without leftovers of an earlier sign-in.
    c.oauthAPI()->discardServerCredentials();
    if (!in) return;
    for (const char* n : {"oauth_token_request", "oauth_token_request_secret", "oauth_token_access",
                          "oauth_token_access_secret"})
        c.oauthAPI()->addToKeychainUsingName(QLatin1String(n), QStringLiteral("x"));
}

// The settings while the desktop's secret store, which holds a sign-in, has not
// answered yet (`answer` unset) or answered that it could not.
jl::ui::Window* withUnansweringStore(jl::shots::Env& env,
                                     std::optional<jl::KeychainModule::Error> answer) {
    // The settings object comes first because the unanswering store is constructed with it, and it
    // is shown last so that its questions to the store meet the replacement.
    auto* settings = new jl::TripitSettingView(env.services());
    // The host of the TripIt web root tells the replacement whose secrets are meant. No pointer to
    // it is kept here.
    new jl::shots::UnansweringStore(settings, jl::tripit::webRoot().host(), answer);
    env.showInNavigation(settings);
    env.settle(300);
    return env.window();
}

}  // namespace

JL_SHOT("phone-TripitSettingView", 4.2) {
    signIn(env, true);
    // Stored as the string YES, not as a boolean, and set before the settings screen is built so
    // that the screen can pick it up.
    jl::UserDefaults::standard().setString(QStringLiteral("DownloadOlderTrips"),
                                           QStringLiteral("YES"));
    env.showInNavigation(new jl::TripitSettingView(env.services()));
    env.settle(100);
    return env.window();
}

JL_SHOT("phone-TripitSettingView-signedout", 4.2) {
    signIn(env, false);
    env.showInNavigation(new jl::TripitSettingView(env.services()));
    env.settle(100);
    return env.window();
}

// Signing in: the sign-in waits for the person in the browser (the desktop's
// browser stood in for by a recorder).
JL_SHOT("phone-TripitSettingView-signingin", 4.2) {
    // Set before signIn creates the OAuth object, so the sign-in requests go to the local server
    // and not to the public site. The trailing slash completes the base address.
    jl::Deployment::shared().set(QStringLiteral("tripit/webroot"), env.standin().baseUrl() + u'/');
    signIn(env, false);
    // Returning true reports the page as opened, so the sign-in goes on to its waiting state
    // without a browser starting. It must be in place before the row is selected.
    jl::setOpenURLHandler([](const QUrl&) { return true; });
    auto* settings = new jl::TripitSettingView(env.services());
    env.showInNavigation(settings);
    env.settle(100);
    // Selecting section 0, row 0 while signed out starts the sign-in; the longer settle after it
    // lets the request reach the point where it waits.
    settings->didSelectRowAtIndexPath(settings->tripitTable(), {0, 0});
    env.settle(300);
    // The handler outlives this function unless replaced, so the empty one is put back once the
    // sign-in has had its time to ask for the page.
    jl::setOpenURLHandler({});
    return env.window();
}

// nullopt means that no answer comes at all, so the picture shows the waiting state.
JL_SHOT("phone-TripitSettingView-waitingforthestore", 4.2) {
    return withUnansweringStore(env, std::nullopt);
}

// Here the store does answer, but with an error, which the screen has to tell apart from having no
// sign-in.
JL_SHOT("phone-TripitSettingView-storedidnotanswer", 4.2) {
    return withUnansweringStore(env, jl::KeychainModule::Error::Other);
}

JL_SHOT("phone-TripitInfoViewController", 4.2) {
    signIn(env, false);
    env.showInNavigation(new jl::TripitInfoViewController(env.services()));
    env.settle(100);
    return env.window();
}

namespace {

// A TripIt trip flight opened from the trips list: its reservation with the
// booking site, two travellers and the segment's notes as the first note.
jl::QZDetailStatusViewController* tripItFlightScreen(jl::shots::Env& env, bool toNotes) {
    env.store().migrationforAddingNotes();
    auto& state = env.state();
    jl::StatusService& status = env.services().status();
    // The answer is handled by the status service, and the flight it yields is used twice below:
    // as the screen's flight and as the source of the trip flight's fields.
    status.runOnAnswer(
        "<FlightHistoryGetRecordsResponse><FlightHistory FlightHistoryId=\"4711\" "
        "FlightNumber=\"1402\" StatusCode=\"S\" Status=\"Scheduled\" "
        "ScheduledGateDepartureDate=\"2011-06-15T16:00:00\" "
        "ScheduledGateArrivalDate=\"2011-06-15T17:15:00\" DepartureTerminal=\"2\" "
        "DepartureGate=\"C4\"><Airline AirlineCode=\"DL\" Name=\"Delta Air Lines\"/>"
        "<Origin AirportCode=\"JFK\" Name=\"John F Kennedy International\"/><Destination "
        "AirportCode=\"BOS\" Name=\"Logan International\"/></FlightHistory>"
        "</FlightHistoryGetRecordsResponse>");
    // Without this check an answer that yields no flight would make first() read from an empty
    // list.
    if (status.answer().JetloreObjects->isEmpty()) return nullptr;
    auto f = status.answer().JetloreObjects->first();
    // The trip flight repeats the number, airline and airports of the parsed flight and also
    // points to it, so the trip's record and the screen speak of the same DL 1402 from JFK to BOS.
    auto tf = std::make_shared<jl::TripFlight>();
    tf->FlightNumber = f->FlightNumber;
    tf->AirlineCode = f->AirlineCode;
    tf->AirportCode = f->AirportCode;
    tf->DAirportCode = f->DAirportCode;
    tf->qzobj = f;
    // What is particular to TripIt hangs under this one object: the ids, the reservation, the
    // travellers and the segments. It reaches the screen through the trip flight's airObj.
    auto air = std::make_shared<jl::AirObject>();
    air->objObject = std::make_shared<jl::ObjectData>();
    air->objObject->trip_id = 1001;
    air->objObject->Objid = 5004;
    auto r = std::make_shared<jl::ReservationObject>();
    r->supplier_conf_num = QStringLiteral("QX7TZL");
    r->booking_site_conf_num = QStringLiteral("TS-884213");
    r->booking_site_name = QStringLiteral("Travelsite");
    r->booking_site_url = QStringLiteral("www.travelsite.example");
    r->booking_site_phone = QStringLiteral("(555) 123-4567");
    air->reserveObject = r;
    // The traveller list is optional and starts out unset; it has to be created before the loop
    // appends through it.
    air->Traveler.emplace();
    // One traveller has a middle name and the other an empty one, so both forms of a full name are
    // in the picture.
    for (auto [first, middle, last] :
         {std::tuple{"Anna", "M", "Lindqvist"}, std::tuple{"Ben", "", "Okafor"}}) {
        auto t = std::make_shared<jl::Traveler>();
        t->first_name = QString::fromUtf8(first);
        t->middle_name = QString::fromUtf8(middle);
        t->last_name = QString::fromUtf8(last);
        air->Traveler->append(t);
    }
    auto seg = std::make_shared<jl::AirSegment>();
    seg->notes = QStringLiteral("Window seats 14A and 14C. Lounge passes in the blue folder.");
    air->Segment = QList<std::shared_ptr<jl::AirSegment>>{seg};
    tf->airObj = air;
    auto trip = std::make_shared<jl::TripObject>();
    trip->tripName = QStringLiteral("Boston weekend");
    trip->tripFlights << tf;
    // The trip is added to the list in memory without being saved, so a later populateTripList()
    // could not be relied on to bring it back.
    env.tripStore().tripList() << trip;
    // The selection is made before the screen is constructed. It links the shown flight to its
    // trip and reservation, which setQzObj alone does not pass on.
    state.selectedTripFlight = tf;
    state.selTrip = trip;
    state.isFromTrips = true;
    auto* screen = new jl::QZDetailStatusViewController(env.services());
    screen->setQzObj(f);
    screen->setIsFromTripIt(true);
    env.showInNavigation(screen);
    // The rows under the card: from the confirmation numbers, or down to the note.
    const int last = screen->tableView()->numberOfSections() - 1;
    // Index paths are section, then row. With six sections the notes shot brings section 5 to the
    // bottom edge; the other shots put section 2 at the top. The scroll is not animated, so the
    // position is final at once.
    screen->tableView()->scrollToRowAtIndexPath({toNotes ? last : 2, 0},
                                                toNotes ? jl::ui::TableView::ScrollPosition::Bottom
                                                        : jl::ui::TableView::ScrollPosition::Top,
                                                false);
    env.settle();
    return screen;
}

}  // namespace

JL_SHOT("phone-QZDetailStatusViewController-tripit", 4.2) {
    return tripItFlightScreen(env, false) ? env.window() : nullptr;
}

JL_SHOT("phone-QZDetailStatusViewController-tripit-notes", 4.2) {
    return tripItFlightScreen(env, true) ? env.window() : nullptr;
}

// The booking row tapped: call or open the booking site.
JL_SHOT("phone-QZDetailStatusViewController-tripit-booking", 4.2) {
    auto* screen = tripItFlightScreen(env, false);
    if (!screen) return nullptr;
    // Sections are searched by kind because the place of the booking row depends on which rows the
    // flight has. The search starts at section 2, where the screen was scrolled to.
    for (int s = 2; s < screen->tableView()->numberOfSections(); ++s)
        if (screen->kindOfSection(s) == jl::QZDetailStatusViewController::kBookingRow)
            screen->didSelectRowAtIndexPath(screen->tableView(), {s, 0});
    // Settles longer than the plain detail shots, to give what the tap opens time to appear.
    env.settle(400);
    return env.window();
}
