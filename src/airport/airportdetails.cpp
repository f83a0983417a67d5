/*
 * Shows one airport of a flight on a map, with a favourite star at the right of the navigation bar
 * and a Map/List switch as its title. viewDidLoad builds the map first and the star last.
 * updateToolbar stores the segment it is given and makes the star anew from the favourites; saving
 * and removing act on that stored segment and end in updateToolbar again, so icon and tap action
 * change together. The list pane takes its places from the map each time the switch turns to it.
 */
#include "airport/airportdetails.h"

#include <QIcon>

#include "core/answerrecords.h"
#include "core/appstate.h"
#include "core/flightobject.h"
#include "core/recents.h"
#include "platform/foundation/strings.h"
#include "platform/ui/image.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "screenkit/placeslistpane.h"
#include "services/places/placessearch.h"
#include "services/services.h"

namespace jl {

AirportDetails::AirportDetails(Services& services, QObject* parent)
    : ui::ViewController(parent), services_(services) {}

AirportDetails::~AirportDetails() {
    // The map's searches end with it; the indicator goes off with the screen.
    if (map_ && map_->runningSearches()) appDelegate().networkActivityIndicatorVisible = false;
    // Either pointer may be null here: resizeSegment deletes the switch when it hides it, and
    // segment 1 has no star. Deleting null does nothing.
    delete mySegController_.data();
    if (navigationItem().rightItem) delete navigationItem().rightItem.data();
}

QString AirportDetails::shownAirportCode() const {
    if (!qzObject_) return {};
    return selectedSegment_ == 0 ? qzObject_->AirportCode : qzObject_->DAirportCode;
}

// Flight and segment are handed to the map here, before its creat... calls, so a caller sets both
// before the view loads.
void AirportDetails::viewDidLoad() {
    setTitle(tr_(QStringLiteral("AirportInfo")));
    map_ = makeFullMapView(QRect(0, 0, 320, 416), view());
    map_->setPlacesSearch(&services_.places());
    map_->setSelectedSegment(selectedSegment_);
    map_->setTarget(this);
    map_->setQzObj(qzObject_);
    map_->setAnswer(services_.status().answer());
    map_->creatMap();
    map_->creatUpperPart();
    map_->creatScrollBgView();
    map_->comapareAirport();
    map_->show();
    // Gives the map an empty list if building it set none, so ListOfPlaces() holds a value from
    // here on.
    if (!map_->ListOfPlaces()) map_->setListOfPlaces(QList<QVariantMap>());
    updateToolbar(selectedSegment_);
}

// ---------------------------------------------------------------- the star

void AirportDetails::updateToolbar(int segment) {
    const QString code =
        qzObject_ ? (segment == 0 ? qzObject_->AirportCode : qzObject_->DAirportCode) : QString();
    flag_ = services_.favouriteAirports().checkFavsAirport(code) ? 1 : 0;
    if (navigationItem().rightItem) {
        // A tap on the star reaches this line through its own handler, so the item is deleted
        // later from the event loop and not while that handler runs.
        navigationItem().rightItem->deleteLater();
        navigationItem().rightItem = nullptr;
    }
    selectedSegment_ = segment;
    if (segment != 1) {
        star_ = new ui::Button(ui::Button::Type::Custom);
        star_->setFixedSize(30, 30);
        const QString image =
            flag_ == 1 ? QStringLiteral("star1.png") : QStringLiteral("whitestar.png");
        star_->setIcon(QIcon(ui::imageNamed(image, QSize(24, 24), star_->devicePixelRatioF())));
        star_->setIconSize(QSize(24, 24));
        star_->setFlat(true);
        star_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        // The object name repeats the image name, so the state of the star can be read from the
        // button itself.
        star_->setObjectName(image);
        if (flag_ == 1)
            star_->addTarget([this] { removeFavourite(); });
        else
            star_->addTarget([this] { saveFavourite(); });
        navigationItem().rightItem = new ui::BarButtonItem(star_.data(), this);
    }
    navigationItemChanged();
}

// Copies the fields of the shown side, plain names for departure and D names for arrival, into a
// new record. The number passed with it is one above the present count: with 3 favourites it is 4.
void AirportDetails::saveFavourite() {
    if (!qzObject_) return;
    FavouriteAirports& favourites = services_.favouriteAirports();
    const bool dep = selectedSegment_ == 0;
    RecentAirports r;
    r.AirportCode = dep ? qzObject_->AirportCode : qzObject_->DAirportCode;
    r.AirportName = dep ? qzObject_->AirportName : qzObject_->DAirportName;
    r.City = dep ? qzObject_->City : qzObject_->DCity;
    r.Country = dep ? qzObject_->CountryCode : qzObject_->DCountryCode;
    r.StateCode = dep ? qzObject_->StateCode : qzObject_->DStateCode;
    r.latitude = dep ? qzObject_->Latitude : qzObject_->DLatitude;
    r.longitude = dep ? qzObject_->Longitude : qzObject_->DLongitude;
    favourites.saveFavesAirport(r, favourites.favouriteCount() + 1);
    updateToolbar(selectedSegment_);
}

void AirportDetails::removeFavourite() {
    // The code comes from the stored segment, the same choice that updateToolbar made when it drew
    // the star.
    services_.favouriteAirports().deleteFavsAirPort(shownAirportCode());
    updateToolbar(selectedSegment_);
}

// ---------------------------------------------------------------- map and list

void AirportDetails::resizeSegment(bool hide) {
    if (!navigationItem().titleView) {
        mySegController_ =
            new ui::SegmentedControl({tr_(QStringLiteral("Map")), tr_(QStringLiteral("List"))});
        mySegController_->setSegmentedControlStyle(ui::SegmentedControl::Style::Bar);
        mySegController_->setTintColor(ui::barTint());
        mySegController_->setFixedSize(150, 30);
        mySegController_->setSelectedSegmentIndex(0);
        // The handler is attached after the first index is set, so setting it cannot start a flip.
        mySegController_->addTarget([this] { segmentAction(); });
        navigationItem().titleView = mySegController_.data();
    }
    if (hide) {
        delete mySegController_.data();
        navigationItem().titleView = nullptr;
    }
    navigationItemChanged();
}

void AirportDetails::segmentAction() {
    if (!mySegController_ || !map_) return;
    if (mySegController_->selectedSegmentIndex() == 1) {
        // The pane is made at the first turn to the list and reused later; it starts hidden so
        // that the transition is what reveals it.
        if (!list_) {
            list_ = new PlacesListPane(QStringLiteral("Places"), view());
            list_->setOnSelect([this](const QVariantMap& p) { showPlace(p); });
            list_->hide();
        }
        const QList<QVariantMap> places = map_->ListOfPlaces().value_or(QList<QVariantMap>());
        list_->setPlaces(places);
        list_->setBadge(map_->category(), !places.isEmpty());
        if (qzObject_) {
            // Only map segment 2 names the arrival airport; 0 and 1 both name the departure
            // airport.
            if (map_->selectedSegment() == 2)
                list_->setAirport(qzObject_->DAirportName, qzObject_->DAirportCode);
            else
                list_->setAirport(qzObject_->AirportName, qzObject_->AirportCode);
        }
        // The transition gets guarded copies and not this, so its callback does nothing for a map
        // or pane that is gone by then.
        QPointer<FullMapView> m = map_;
        QPointer<PlacesListPane> l = list_;
        ui::transitionWithView(view(), 0.75, ui::ViewAnimationTransition::FlipFromRight, [m, l] {
            if (m) m->hide();
            if (l) {
                l->show();
                l->raise();
            }
        });
    } else {
        QPointer<FullMapView> m = map_;
        QPointer<PlacesListPane> l = list_;
        ui::transitionWithView(view(), 0.75, ui::ViewAnimationTransition::FlipFromLeft, [m, l] {
            if (l) l->hide();
            if (m) {
                m->show();
                m->raise();
            }
        });
    }
}

}  // namespace jl
