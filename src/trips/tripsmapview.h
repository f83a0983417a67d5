#pragma once
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/flightpathobject.h"
#include "core/tripmodel.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/view.h"
#include "screenkit/markers.h"

namespace jl {

class ByTripsMapOverlay;
class TripsMapRoute;
class TripsService;

// What a trips map tells its host when a trip flight is tapped: the host looks
// the flight's status up. By then the application delegate's selectedTripFlight
// is the flight and selTrip the trip that holds it.
using TripFlightTarget = std::function<void(const std::shared_ptr<TripFlight>&)>;

// The trips map: every flight of the user's trips on one map, a curved path
// between its two airports, markers at both and a label bubble halfway along.
// A plain view that a trips screen embeds; it reads the trips service's list
// each time it draws and reports taps to its target.
//
// A trip flight is drawn only when both its airport codes are present and the
// airport table knows both places; any other stays off the map.
class TripsMapBase : public ui::View, public map::MapViewDelegate {
    Q_OBJECT
public:
    // The tag of the inner map, by which hosts find it and size it.
    static constexpr int kMapTag = 1;
    // The room kept at the map's edges when it fits the trips: half a label
    // bubble at the sides, its height above, a dot's below.
    static constexpr QMargins kLabelRoom{50, 34, 50, 10};
    ~TripsMapBase() override;

    map::MapView* TripsMap() const { return TripsMap_; }
    // The trips the map was given, else the trip list as the trips service holds it.
    const QList<std::shared_ptr<TripObject>>& flightObjects() const;
    void setFlightObjects(const QList<std::shared_ptr<TripObject>>& trips) {
        flightObjects_ = trips;
    }
    void setTarget(TripFlightTarget target) { target_ = std::move(target); }

    // The trip flight departed before yesterday (days of the device's clock).
    static bool isOlderFlight(const TripFlight& flight);

    // One path record per drawable trip flight of the trip list, in trip order.
    QList<std::shared_ptr<FlightPathObject>> tripPaths(bool enRoute) const;

protected:
    // Makes the path record of one trip flight at a time, as tripPaths does.
    struct PathMaker;
    // The map is made at `mapFrame` whatever the view's own frame.
    TripsMapBase(const TripsService& trips, const QRect& frame, const QRect& mapFrame,
                 QWidget* parent);
    // Makes the trip flight the selected one, with its own trip, and tells the target.
    void openTripFlight(const std::shared_ptr<TripFlight>& flight);

    const TripsService& trips_;
    QPointer<map::MapView> TripsMap_;
    std::optional<QList<std::shared_ptr<TripObject>>> flightObjects_;
    TripFlightTarget target_;
};

// Before 4.0: the trips route view paints paths, dots and bubbles over the map;
// invisible 10 x 10 pins give the airports their callouts; a one-finger touch
// is matched against the bubbles within 20 points.
class TripsMapView : public TripsMapBase {
    Q_OBJECT
public:
    TripsMapView(const TripsService& trips, const QRect& frame, QWidget* parent = nullptr)
        : TripsMapView(trips, frame, QRect(0, 0, 726, 449), parent) {}
    // Draws at once when there are trips.
    TripsMapView(const TripsService& trips, const QRect& frame, const QRect& mapFrame,
                 QWidget* parent = nullptr);
    ~TripsMapView() override;

    // false: the first build; true: a redraw after the trips changed.
    void showFlightPath(bool redraw);
    // A touch on the drawing, in the map's points.
    void returnToRootView(const QPointF& point);

    TripsMapRoute* route() const { return _Tripsroute.get(); }
    const QList<std::shared_ptr<FlightPathObject>>& points() const { return _points; }
    const QList<std::shared_ptr<map::Annotation>>& annotations() const { return annotations_; }

    map::AnnotationView* viewForAnnotation(
        map::MapView& map, const std::shared_ptr<map::Annotation>& annotation) override;
    void regionDidChange(map::MapView& map, bool animated) override;
    void didSelectAnnotationView(map::MapView& map, map::AnnotationView* view) override;

private:
    QList<std::shared_ptr<FlightPathObject>> _points;
    QList<std::shared_ptr<map::Annotation>> annotations_;
    std::shared_ptr<TripsMapRoute> _Tripsroute;
};

// From 4.0: polyline overlays with shadows through the trips path builder, zoom-
// scaled airport circles, a bubble view on the aircraft annotation of each path.
// Draws only when told (showFlightPath).
class TripsMapView_4 : public TripsMapBase {
    Q_OBJECT
public:
    TripsMapView_4(const TripsService& trips, const QRect& frame, QWidget* parent = nullptr)
        : TripsMapView_4(trips, frame, QRect(0, 0, 726, 449), parent) {}
    TripsMapView_4(const TripsService& trips, const QRect& frame, const QRect& mapFrame,
                   QWidget* parent = nullptr);
    ~TripsMapView_4() override;

    // Rebuilds everything from the trip list (at once: it ends a drawing in parts).
    void showFlightPath();
    // The same drawing in parts, for a map that shows nothing yet: each turn of
    // the event loop adds the next flights' circles, then their paths and bubbles,
    // for about `part`, and the map then makes its drawing of them ahead of its
    // paint in parts too (map::MapView::holdDrawing), showing its land until the
    // whole drawing shows. While the trip list the start left to be made is being
    // made, it waits for it. What one part holds is drawn at once, and a map that
    // shows a drawing is drawn as showFlightPath draws it. Called again while the
    // parts run, they begin again with the list as it is then.
    static constexpr std::chrono::milliseconds kPart{8};
    void showFlightPathInParts(std::chrono::nanoseconds part = kPart);
    bool isDrawingInParts() const { return bool(parts_); }
    ByTripsMapOverlay* overlay_map() const { return overlay_map_.get(); }
    QRectF getCircleAnotationFrame(const QRectF& rect) const;

    map::AnnotationView* viewForAnnotation(
        map::MapView& map, const std::shared_ptr<map::Annotation>& annotation) override;
    map::OverlayView* viewForOverlay(map::MapView& map,
                                     const std::shared_ptr<map::Overlay>& overlay) override;
    void regionDidChange(map::MapView& map, bool animated) override;
    void didSelectAnnotationView(map::MapView& map, map::AnnotationView* view) override;
    void didDeselectAnnotationView(map::MapView& map, map::AnnotationView* view) override;

    // Re-applies the stored map style: the map type, the path colours, the circles.
    void applyMapStyle();

private:
    // What a path draws: its places and its label, the bubble's and the
    // airports' texts, the flags the drawing reads.
    struct DrawnPath {
        std::optional<GeoLocation> from, to;
        double position = 0;
        QString label, fromCode, toCode, fromName, toName, airline, number;
        bool timeStamp = false, older = false, enRoute = false;
        bool operator==(const DrawnPath&) const = default;
        // Drawn at the same places: only texts differ.
        bool samePlaces(const DrawnPath& o) const {
            return from == o.from && to == o.to && position == o.position &&
                   timeStamp == o.timeStamp && older == o.older && enRoute == o.enRoute;
        }
    };
    static DrawnPath drawnPath(const FlightPathObject& p);
    // What a drawn flight put on the map: its airports' circles, its bubble (if
    // it has one) and its overlays.
    struct DrawnItems {
        std::shared_ptr<map::Annotation> from, to;
        std::shared_ptr<FlightAnotation> bubble;
        QList<std::shared_ptr<map::Overlay>> lines;
    };
    // The map shows the drawing of these paths, made where it still stands.
    bool showsAlready(const QList<std::shared_ptr<FlightPathObject>>& paths) const;
    // Draws, in place, only the flights that changed since the drawing (among
    // flights that stay the same at its start and end), when the map stays where
    // a whole drawing would fit it; false when it does not.
    bool redrawInPlace(const QList<std::shared_ptr<FlightPathObject>>& paths);
    // One flight's overlays and bubble, into `items`.
    void drawFlight(const FlightPathObject& path, DrawnItems& items);
    // Takes everything the drawing put on the map away.
    void clearDrawing();
    // Draws these paths as the whole drawing does.
    void showFlightPath(const QList<std::shared_ptr<FlightPathObject>>& paths);
    // The drawing in parts: the trips and the next flight whose path record is
    // to be made (while the maker lives), the records, how many flights have
    // their circles and how many their paths, the part's length; whether it
    // waits for the list.
    struct Parts {
        QList<std::shared_ptr<TripObject>> trips;
        qsizetype trip = 0, flight = 0;
        std::shared_ptr<PathMaker> maker;
        QList<std::shared_ptr<FlightPathObject>> paths;
        qsizetype circles = 0, flights = 0;
        std::chrono::nanoseconds part{};
        bool waitingForList = false;
    };
    // The next part; true once the drawing is whole.
    bool drawPart();
    void nextPartLater();
    void startParts(std::chrono::nanoseconds part);
    void endParts();
    // An airport circle's size and stacking at the map's zoom.
    void fitCircle(map::MapView& map, const std::shared_ptr<map::Annotation>& a);

    std::unique_ptr<ByTripsMapOverlay> overlay_map_;
    // What the last drawing drew, at which region and frame of the map.
    QList<DrawnPath> drawn_;
    QList<DrawnItems> items_;
    map::CoordinateRegion drawnRegion_;
    QRect drawnFrame_;
    std::optional<Parts> parts_;
    // Counts the drawings begun: a part asked for by an earlier one does nothing.
    quint64 partsRun_ = 0;
};

}  // namespace jl
