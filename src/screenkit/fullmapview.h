#pragma once
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/mapview/mapview.h"
#include "platform/ui/imageview.h"
#include "platform/ui/segmentedcontrol.h"
#include "screenkit/categorybar.h"
#include "screenkit/markers.h"
#include "screenkit/placemark.h"
#include "services/places/placessearch.h"
#include "services/status/statusservice.h"

namespace jl {

class AggregatedAirport;
class FlightObject;
class FMapRoute;
class ByRouteMapOverlay;

namespace ui {
class ImageView;
class Label;
class SegmentedControl;
}  // namespace ui

// What the airport map asks of the screen that hosts it. The map navigates
// nowhere itself.
class AirportMapHost {
public:
    virtual ~AirportMapHost() = default;
    // YES: the places list is not available (every segment change, a category
    // without a list); NO: places were found.
    virtual void resizeSegment(bool hide) = 0;
    virtual void updateToolbar(int segment) = 0;
    virtual void weatherButtonAction(const std::shared_ptr<const AggregatedAirport>& airport) = 0;
    virtual void DelayInfoButtonAction(const std::shared_ptr<const AggregatedAirport>& airport) = 0;
    virtual void airportInfoButtonAction(
        const std::shared_ptr<const AggregatedAirport>& airport) = 0;
    virtual void showTweets(const QString& latitude, const QString& longitude) = 0;
    virtual void showAirlineDeatil() = 0;
    virtual void showPlaceDeatail(const std::shared_ptr<PlaceMark>& place) = 0;
    // A category was tapped ("" for the information entries).
    virtual void categoryChosen(const QString& category) {}
};

// Where the airport map lays out its parts, and the delays of its searches: the
// phone's, unless a host (the tablet's flight map) gives its own.
struct FullMapMetrics {
    int width = 320, height = 416;
    int topHeight = 55;                 // the segment bar over the map; 0: the host has it
    int barDown = 416, barUp = 336;     // the category bar's y: parked, shown
    int barHeight = 80;                 // the bar container
    int shadowY = 8, shadowHeight = 8;  // its shadow strip
    int rowHeight = 64;                 // its background and scrolling row, from y 16
    int coveredTop = 26;                // how far the category badge reaches over the map
    QRectF routeFrame{0, 0, 320, 361};  // the route view before 4.0
    places::BarFamily family = places::BarFamily::Phone;
    double tapSearchDelay = 0.1;    // after a category tap
    double panSearchDelay = -1;     // after a pan: at once when negative
    double airportZoomDelay = 0;    // before the zoom to an airport
    bool hidesParkedBar = false;    // the parked bar is hidden
    bool airlineOnSelect = false;   // selecting the aircraft (4.0) opens the airline
    QMargins fitMargins;            // room kept at the map's edges when it fits the path
    bool parksBarAtOnce = false;    // back to the path, the bar is parked without a slide
    bool localisedFailure = false;  // a failed search's alert reads the string table
    // A category searches around the kept centre instead of the map's centre: the
    // region's centre at the screen's first tap, the airport's after a segment
    // change, the region's after a pan; a tap on an airport pin keeps it.
    bool keepsSearchCentre = false;
};

// The airport map: a 320 x 416 view that shows one flight's departure airport
// (segment 0), its path (1) or its arrival airport (2), chosen on a segmented
// control at its top, with the place-category bar at its bottom on the airport
// segments. A category either searches places near the map's centre (pins here,
// the list for the host) or asks the host for a screen.
//
// The flight's drawing (its path, airport pins and aircraft) is on the map in
// every segment: an airport close-up shows the airport's pin with its end of the
// path, from the start and through every category and segment change, which
// clear only the places' pins.
//
// FullMapView draws the path with the route view and airport pins (before 4.0);
// FullMapView_4 with the path builder's overlays and airport circles.
//
// Hosts call, in this order: setSelectedSegment, setTarget, setQzObj (any
// order), creatMap, creatUpperPart, creatScrollBgView, optionally comapareAirport.
class FullMapView : public QWidget, public map::MapViewDelegate, public CategoryBarDelegate {
    Q_OBJECT
public:
    // Tags of the sub-views.
    static constexpr int kBottomBarTag = 100, kTopBarTag = 101, kTopShadowTag = 102,
                         kBadgeLabelTag = 413, kBadgeTag = 414, kSegmentTag = 415;

    explicit FullMapView(const QRect& frame, QWidget* parent = nullptr)
        : FullMapView(frame, FullMapMetrics{}, parent) {}
    FullMapView(const QRect& frame, const FullMapMetrics& metrics, QWidget* parent);
    ~FullMapView() override;
    const FullMapMetrics& metrics() const { return m_; }
    // New metrics (a rotation): the map, the bar and its row take their frames.
    void setMetrics(const FullMapMetrics& metrics);
    virtual QString className() const { return QStringLiteral("FullMapView"); }

    // ---- set by the host
    void setTarget(AirportMapHost* host) { target_ = host; }
    void setQzObj(std::shared_ptr<FlightObject> f) { qzObj_ = std::move(f); }
    // The status answer the flight came in: its airports' records and, for an
    // airport query, the airport the map is centred on.
    void setAnswer(const StatusReply& answer) { answer_ = answer; }
    std::shared_ptr<FlightObject> qzObj() const { return qzObj_; }
    // 0 the departure airport, 1 the flight path, 2 the arrival airport.
    void setSelectedSegment(int s) { selectedSegment_ = s; }
    int selectedSegment() const { return selectedSegment_; }
    // The search service (the shared one unless set).
    void setPlacesSearch(places::PlacesSearch* s) { searches_.setService(s); }

    // ---- building
    void creatMap();
    void creatUpperPart();
    QWidget* creatScrollBgView();
    void comapareAirport();
    void updateScrollItems();

    // ---- state the hosts read and write
    std::shared_ptr<const AggregatedAirport> sAirport() const { return sAirport_; }
    std::shared_ptr<const AggregatedAirport> dAirport() const { return dAirport_; }
    // The places found so far, sorted by title; none until a host or a segment
    // change sets a list.
    const std::optional<QList<QVariantMap>>& ListOfPlaces() const { return listOfPlaces_; }
    void setListOfPlaces(std::optional<QList<QVariantMap>> list) {
        listOfPlaces_ = std::move(list);
    }
    bool hasPlaces() const { return listOfPlaces_ && !listOfPlaces_->isEmpty(); }
    QString category() const { return category_; }
    void setCategory(const QString& c) { category_ = c; }
    QString selectedImageName() const { return selectedImageName_; }
    QString query() const { return query_; }
    QString latitude() const { return latitude_; }
    QString longitude() const { return longitude_; }
    bool isParse() const { return isParse_; }
    bool regionChanged() const { return regionChanged_; }
    bool selectItemChanged() const { return selectItemChanged_; }
    // The first category tap of this view has happened.
    bool isFirsttime() const { return isFirsttime_; }

    map::MapView* map() const { return map_; }
    ui::SegmentedControl* segmentedControl() const { return segment_; }
    CategoryScrollView* sView() const { return sView_; }
    QWidget* flashImage() const { return flashImage_; }
    QWidget* bottomBar() const { return bottomBar_; }
    ui::ImageView* badge() const { return badge_; }
    ui::Label* badgeLabel() const { return badgeLabel_; }
    // Searches under way (category and pan).
    int runningSearches() const { return searches_.running(); }

    // ---- actions
    // The control's value change: the full segment change.
    void airportsegmentAction();
    // The same for a segment a host's own control chose.
    void selectSegment(int index);
    // A category button was tapped.
    void backToAirports(const CategoryObject& category, double x) override;
    // One search around the map's centre (the category's).
    void parseMyJSON(const QString& query);
    // One search around the centre a pan stored (latitude(), longitude()).
    void parseJSON(const QString& query);
    void displayData(const QList<QVariantMap>& places);
    void showError();
    void placePins(const QList<QVariantMap>& places);
    // The colours of the three segments with `selected` selected.
    void setSegmentColours(int selected);
    virtual int segmentTag(int index) const { return 500 + index; }

    // ---- map delegate
    map::AnnotationView* viewForAnnotation(map::MapView& map,
                                           const std::shared_ptr<map::Annotation>& a) override;
    void regionWillChange(map::MapView& map, bool animated) override;
    void regionDidChange(map::MapView& map, bool animated) override;
    void calloutAccessoryControlTapped(map::MapView& map, map::AnnotationView* view) override;
    // Callouts keep clear of the badge over the map's top and the category bar.
    QMargins calloutInsets(map::MapView& map) override;

    // The pre-4.0 route view (none in the 4.0 variant) and where its touches go:
    // by default this map's own test for the aircraft, a host may take them.
    std::shared_ptr<FMapRoute> route() const { return route_; }
    void setRouteTarget(std::function<void(const QPointF&)> t);
    // A touch on the route line (map view coordinates): within 20 points of the
    // aircraft both across and down, the host opens the airline.
    void returnToRootView(const QPointF& point);

protected:
    void showSourceAirport();
    void showDestAirprot();
    void showAirport(bool departure);
    void showMapDirectionWithAnimation();
    void settingMapregion();
    // The bar slides to y (animated when animations run).
    void moveBottomBar(int y, bool animated, std::function<void()> done = {});
    void removeAllAnnotations();

    // Variant differences.
    virtual void prepareMap();            // after the map is made
    virtual void showPathAtCreation();    // segment 1 at creation
    virtual void addLineWithAnimation();  // segment 1 after a segment change
    virtual void drawPath();              // the flight's drawing, at creation
    virtual void clearEverything();       // annotations (and overlays)
    void removePlacePins();
    virtual bool clearsOnSettingRegion() const { return true; }
    virtual void airportMarkerTapped(int segment, map::AnnotationView* view);
    virtual void restack() {}
    // A pin's callout where the host has the segments: the airport close up, the
    // places and the search centre kept.
    void showMarkedAirport(int segment);

    map::Coordinate departure() const;
    map::Coordinate arrival() const;
    void drawRoute(bool animatedRegion);

    std::shared_ptr<FlightObject> qzObj_;
    AirportMapHost* target_ = nullptr;
    int selectedSegment_ = 1;
    QPointer<map::MapView> map_;
    std::shared_ptr<const AggregatedAirport> sAirport_, dAirport_;
    std::optional<QList<QVariantMap>> listOfPlaces_;
    QString category_, query_, selectedImageName_, latitude_, longitude_;
    bool isParse_ = false, regionChanged_ = false, selectItemChanged_ = false;
    bool queryChosen_ = false;
    bool isFirsttime_ = false;

    QPointer<QWidget> topBar_;
    QPointer<ui::SegmentedControl> segment_;
    QPointer<ui::ImageView> badge_;
    QPointer<ui::Label> badgeLabel_;
    QPointer<QWidget> bottomBar_;
    QPointer<CategoryScrollView> sView_;
    QPointer<QWidget> flashImage_;

    // Pre-4.0 drawing.
    StatusReply answer_;
    std::shared_ptr<FMapRoute> route_;
    std::shared_ptr<SourcePin> sPin_;
    std::shared_ptr<DestPin> destPin_;
    std::function<void(const QPointF&)> routeTarget_;

    places::SearchGroup searches_;
    FullMapMetrics m_;
    bool rowBuilt_ = false;

private:
    void keepCentre(const map::Coordinate& c);
    void keepAirportCentre(int segment);
    void buildButtons(const QList<places::PlaceCategory>& table);
    std::shared_ptr<const AggregatedAirport> segmentAirport() const;
};

class FullMapView_4 : public FullMapView {
    Q_OBJECT
public:
    explicit FullMapView_4(const QRect& frame, QWidget* parent = nullptr)
        : FullMapView_4(frame, FullMapMetrics{}, parent) {}
    FullMapView_4(const QRect& frame, const FullMapMetrics& metrics, QWidget* parent);
    ~FullMapView_4() override;
    QString className() const override { return QStringLiteral("FullMapView_4"); }
    int segmentTag(int index) const override { return 5000 + index; }

    ByRouteMapOverlay* overlay_map() const { return overlay_.get(); }
    void showFlightPath();
    // The region over both airports, not animated (no date-line correction).
    void setRegion();

    map::AnnotationView* viewForAnnotation(map::MapView& map,
                                           const std::shared_ptr<map::Annotation>& a) override;
    map::OverlayView* viewForOverlay(map::MapView& map,
                                     const std::shared_ptr<map::Overlay>& overlay) override;
    void didSelectAnnotationView(map::MapView& map, map::AnnotationView* view) override;
    void didDeselectAnnotationView(map::MapView& map, map::AnnotationView* view) override;

protected:
    void prepareMap() override;
    void showPathAtCreation() override { showFlightPath(); }
    void addLineWithAnimation() override;
    void drawPath() override { showFlightPath(); }
    void clearEverything() override;
    bool clearsOnSettingRegion() const override { return false; }
    void airportMarkerTapped(int segment, map::AnnotationView* view) override;
    void restack() override;

private:
    std::unique_ptr<ByRouteMapOverlay> overlay_;
};

// The variant for the running system version (4.0 and later: FullMapView_4).
FullMapView* makeFullMapView(const QRect& frame, QWidget* parent);

}  // namespace jl
