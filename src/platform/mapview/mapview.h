#pragma once
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QRegion>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "annotation.h"
#include "annotationview.h"
#include "maplayer.h"
#include "overlay.h"
#include "platform/geo/geo.h"

class QVariantAnimation;

namespace jl::map {

enum class MapType { Standard = 0, Satellite = 1, Hybrid = 2 };

class MapView;

// What a map asks of its owner. Every method has a default.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // The view of an annotation (the map takes ownership), or nullptr for the
    // standard red pin. Views handed out by dequeueReusableAnnotationView can be
    // given back here.
    virtual AnnotationView* viewForAnnotation(MapView& map,
                                              const std::shared_ptr<Annotation>& annotation) {
        return nullptr;
    }
    // The view of an overlay (the map takes ownership), or nullptr for a plain
    // blue line (polylines) or nothing.
    virtual OverlayView* viewForOverlay(MapView& map, const std::shared_ptr<Overlay>& overlay) {
        return nullptr;
    }
    // Around every change of the visible region: pan, zoom or a programmatic
    // change, animated or not.
    virtual void regionWillChange(MapView& map, bool animated) {}
    virtual void regionDidChange(MapView& map, bool animated) {}
    virtual void didSelectAnnotationView(MapView& map, AnnotationView* view) {}
    virtual void didDeselectAnnotationView(MapView& map, AnnotationView* view) {}
    virtual void calloutAccessoryControlTapped(MapView& map, AnnotationView* view) {}
    // The strips along the map's edges that other views cover (bars laid over
    // the map): callouts keep out of them.
    virtual QMargins calloutInsets(MapView& map) { return {}; }
};

// A slippy map of the world in the Web-Mercator projection, drawn offline from
// Natural Earth outlines, with annotations, polyline overlays and custom layers.
// Conversions between coordinates and points never wrap: a longitude of 190 lies
// one world width minus 170 degrees right of -180, and a point beyond the world's
// east edge converts to a longitude above 180. The land repeats on both sides of
// the world so that what is drawn there sits over land.
// Dragging pans, the wheel zooms about the pointer, a click selects.
class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);
    MapView(const QRect& frame, QWidget* parent = nullptr);
    ~MapView() override;

    void setDelegate(MapViewDelegate* d) { delegate_ = d; }
    MapViewDelegate* delegate() const { return delegate_; }

    // ---- region
    CoordinateRegion region() const;
    // Shows the whole region, widened to the view's aspect and kept inside the
    // map's zoom limits. region() then answers what is really shown.
    void setRegion(const CoordinateRegion& region, bool animated = false);
    CoordinateRegion regionThatFits(const CoordinateRegion& region) const;
    // Room kept free at the view's edges when a region is fitted, so that what is
    // drawn at the region's corners (pins, labels) stays whole on the map; the
    // map is then wider than the region by that room. None by default.
    void setFitMargins(const QMargins& margins) { fitMargins_ = margins; }
    QMargins fitMargins() const { return fitMargins_; }
    Coordinate centerCoordinate() const;
    void setCenterCoordinate(const Coordinate& c, bool animated = false);
    // Width of the whole world in points at the current zoom.
    double worldWidth() const { return cam_.scale; }

    MapType mapType() const { return type_; }
    void setMapType(MapType t);

    // ---- conversions (to and from any widget; nullptr means the map itself)
    QPointF convertCoordinate(const Coordinate& c, const QWidget* toView = nullptr) const;
    Coordinate convertPoint(const QPointF& p, const QWidget* fromView = nullptr) const;
    // A map point (see geo.h) to a point of the map view, and a point of any
    // view to the map point under it: the same as converting to a coordinate and
    // projecting that, without the trigonometry.
    QPointF pointForMapPoint(const MapPoint& p) const;
    MapPoint mapPointForPoint(const QPointF& p, const QWidget* fromView = nullptr) const;

    // ---- annotations
    void addAnnotation(const std::shared_ptr<Annotation>& a);
    void addAnnotations(const QList<std::shared_ptr<Annotation>>& list);
    // Adds annotations, in their order, just before `before` (at the end when that
    // is not on the map): views of equal z position paint in that order.
    void insertAnnotations(const QList<std::shared_ptr<Annotation>>& list,
                           const Annotation* before);
    void removeAnnotation(const std::shared_ptr<Annotation>& a);
    void removeAnnotations(const QList<std::shared_ptr<Annotation>>& list);
    QList<std::shared_ptr<Annotation>> annotations() const;
    AnnotationView* viewForAnnotation(const std::shared_ptr<Annotation>& a) const;
    // A view released by a removed annotation with that reuse identifier
    // (the caller owns it until it hands it back from viewForAnnotation), or nullptr.
    AnnotationView* dequeueReusableAnnotationView(const QString& reuseIdentifier);
    void selectAnnotation(const std::shared_ptr<Annotation>& a, bool animated = false);
    void deselectAnnotation(const std::shared_ptr<Annotation>& a, bool animated = false);
    QList<std::shared_ptr<Annotation>> selectedAnnotations() const;
    // Where the selected annotation's callout and its detail button are shown
    // (empty rectangles when none is).
    QRectF calloutFrame() const;
    QRectF calloutAccessoryFrame() const;

    // ---- overlays, painted in add order
    void addOverlay(const std::shared_ptr<Overlay>& o);
    // Adds an overlay just before `before` (at the end when that is not on the map).
    void insertOverlay(const std::shared_ptr<Overlay>& o, const Overlay* before);
    void removeOverlay(const std::shared_ptr<Overlay>& o);
    void removeOverlays(const QList<std::shared_ptr<Overlay>>& list);
    QList<std::shared_ptr<Overlay>> overlays() const;
    OverlayView* viewForOverlay(const std::shared_ptr<Overlay>& o) const;

    // ---- custom layers, painted in add order above the overlays
    void addLayer(const std::shared_ptr<MapLayer>& layer);
    void removeLayer(const std::shared_ptr<MapLayer>& layer);
    QList<std::shared_ptr<MapLayer>> layers() const { return layers_; }

    // ---- user location (a stub: nothing finds the position by itself)
    bool showsUserLocation() const { return showsUser_; }
    void setShowsUserLocation(bool on);
    const std::shared_ptr<UserLocation>& userLocation() const { return user_; }
    void setUserLocation(const std::optional<Coordinate>& c);

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool on) { zoomEnabled_ = on; }

    // Off: region changes and drops happen at once (tests and screenshots).
    static void setAnimationsEnabled(bool on);
    static bool animationsEnabled();

    // Land tiles drawn since the process started; every map shares the drawn
    // ones (tests).
    static int landTilesDrawn();
    // Forgets every kept tile (benchmarks: what keeping them buys).
    static void dropLandTiles();
    // Paints that moved the map's kept drawing instead of drawing it again
    // (tests).
    static int framesMoved();
    // On (as the application runs): a tile's outlines leave out the runs of points
    // that lie beyond one side of it. Off: every outline that meets the tile is
    // drawn whole (tests and benchmarks compare the two).
    static void setLandOutlinesTrimmed(bool on);
    // On (as the application runs): a paint draws of a new block of land tiles only
    // the part it shows, and the rest when a later paint shows it; at a whole ratio
    // its first paints draw onto the map and the block is drawn when the event loop
    // runs next. Off: the whole block at once, into the block (tests compare the
    // two).
    static void setLandDrawnAsShown(bool on);
    struct LandBlock;

    // Runs `edit` (annotations and overlays removed, added, inserted, their new
    // views set up) and paints the map again only where what it took away and what
    // it added draw, when each of their views tells where it draws; anything else
    // changed meanwhile (the region, a selection, a view already on the map) paints
    // the whole map again. What lies there is drawn again in its order, so the
    // pixels are those of the whole drawing.
    void changeInPlace(const std::function<void()>& edit);

    // With a z position: the map keeps the pixels of its drawing beneath the views
    // of that z position and above (land, overlays, layers, the lower views) and,
    // where changeInPlace changed only such top views, paints just those again over
    // the kept pixels. None (the default): the map draws everything each time.
    void setKeepsDrawingBelow(std::optional<double> z);

    // Drawing ahead, for a map given more at once than one paint draws within a
    // frame: while the map holds its drawing, its paints show only its land, and
    // drawAheadPart makes the drawing of everything on the map a part at a time
    // (the kept drawing beneath the top views, then the top views over a copy of
    // it); the first paint once it is whole shows it, the pixels a paint of the
    // whole map draws. A change the map is told of meanwhile starts the drawing
    // again. Only a map that keeps its drawing below a z position (and has no
    // selection) draws ahead; any other ends its hold at the first part.
    void holdDrawing();
    // Ends the hold: the map paints as it does, at once.
    void releaseDrawing();
    bool holdsDrawing() const { return held_; }
    // Draws for about `budget` (at least one thing); true once nothing is held any
    // longer. A map not shown, or not yet painted into its window (whose pixel
    // format the drawing takes) after a few tries, ends its hold instead.
    bool drawAheadPart(std::chrono::nanoseconds budget);

    // A map once panned keeps the drawing of its land and overlays: a later paint
    // after a pan by whole pixels moves the kept pixels and draws only what came
    // into view and the lines that reach the map's edges, then the views over it
    // (while no annotation is selected, no layer is on the map, and every overlay
    // says where it draws). What changes how something on the map looks tells
    // the map (the calls above, or the view's setNeedsDisplay): a change it is not
    // told of shows at the next paint that is not a pan.
    //
    // The map's drawing without the widget (benchmarks, screenshots).
    void render(QPainter& painter);

    // The annotation view under a point of the map (the topmost), or nullptr.
    AnnotationView* annotationViewAt(const QPointF& p) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    friend class AnnotationView;
    // A view of an entry changed how it draws.
    void viewNeedsDisplay(const AnnotationView* v);

    struct Entry {
        std::shared_ptr<Annotation> annotation;
        std::unique_ptr<AnnotationView> view;
        qint64 order = 0;
    };
    struct OverlayEntry {
        std::shared_ptr<Overlay> overlay;
        std::unique_ptr<OverlayView> view;
    };
    struct Camera {
        double cx = 0.5, cy = 0.5, scale = 1;
    };

    void init();
    Camera cameraFor(const CoordinateRegion& r) const;
    Camera clamp(Camera c) const;
    void applyCamera(const Camera& c);
    void moveTo(const Camera& target, bool animated);
    double minScale() const;
    QPointF toView(const QPointF& unit) const;
    QPointF toUnit(const QPointF& viewPoint) const;
    void placeViews();
    // Where the view of an entry placed now draws, in whole points, when it says.
    std::optional<QRect> drawnRect(const Entry& e) const;
    // The drawing; with an area, only what draws into it (the rest lies outside
    // the painter's clip). Lower: what lies beneath the top views; Upper: those
    // views and the callout. Ground: the land, overlays and layers; Views: the
    // views above them.
    enum class Part { All, Lower, Upper, Ground, Views };
    // `clipped`: the painter's clip already holds it to the area.
    void paintArea(QPainter& p, const QRegion* area, Part part, bool clipped = false);
    void startLikeWidget(QPainter& p) const;
    // Paints into the kept drawing of the ground what is not kept or is asked for
    // again, after moving it by a pan, then copies it to `p` and paints the views
    // over it.
    void paintKept(QPainter& p, const QImage& target, const QRegion& region);
    // How far, in whole points, a drawing of the kept camera moves to be one of
    // now, when everything on the map moves so, by whole pixels at `dpr`.
    std::optional<QPoint> keptShift(qreal dpr) const;
    // Where the overlays that do not lie well inside `inner` draw now; none when
    // one does not say where it draws.
    std::optional<QRegion> areaBeyond(const QRect& inner);
    // World point (0, 0) of the land's tiles on the view for a camera.
    QPointF landOrigin(const Camera& c) const;
    // The kept drawing no longer holds what lies in `area` (points of the map now).
    void forgetKept(const QRegion& area);
    // Asks for the whole map to be painted again (within changeInPlace: at its end).
    void repaintAll();
    // Within changeInPlace: the entry's or overlay's drawing is to be painted again.
    void damage(const Entry& e);
    void damage(const OverlayView* v);
    // Asks for a paint (of the whole map, or of `area`) and counts the change; a
    // map that holds its drawing is not painted for it.
    void requestPaint();
    void requestPaint(const QRegion& area);
    // One view of the drawing, as paintArea draws it.
    void paintView(QPainter& p, Entry& e, Part part, const QRegion* area);
    // A painter on a kept image, set up as paintArea's painter draws.
    void beginAhead(QPainter& q, QImage& image) const;
    void addEntry(const std::shared_ptr<Annotation>& a, qsizetype at);
    QList<Entry*> paintOrder() const;
    void paintLand(QPainter& p) const;
    // Draws `part` (in the block's points) of a block of land tiles into the block,
    // or onto `onto` with the block's top left at `at` (the map's points).
    static void drawBlock(LandBlock& block, const QRegion& part, QPainter* onto = nullptr,
                          const QPointF& at = {});
    // Draws into the block, once the frame is out, what paints drew onto maps only.
    static void drawBlockLater(const std::shared_ptr<LandBlock>& block);
    // Where a callout goes: inside the shown, uncovered part of the map.
    struct CalloutPlace {
        QRectF rect;
        double beakX = 0;
        bool below = false;  // under its view, the beak pointing up
    };
    QRectF calloutArea() const;
    CalloutPlace calloutPlace(const Entry& e) const;
    void paintCallout(QPainter& p, const Entry& e) const;
    QRectF calloutRect(const Entry& e) const;
    QRectF calloutAccessoryRect(const Entry& e) const;
    Entry* entryFor(const Annotation* a) const;
    void startDrop(Entry& e);
    void releaseView(std::unique_ptr<AnnotationView> view);
    void tap(const QPointF& p);

    MapViewDelegate* delegate_ = nullptr;
    Camera cam_;
    QMargins fitMargins_;
    MapType type_ = MapType::Standard;
    std::vector<std::unique_ptr<Entry>> entries_;
    // Lookups by annotation and by overlay: a map of a thousand flights looks its
    // pins up and takes them all away at every reload.
    std::unordered_map<const Annotation*, Entry*> byAnnotation_;
    qint64 nextOrder_ = 0;
    std::map<QString, std::vector<std::unique_ptr<AnnotationView>>> reuse_;
    std::vector<OverlayEntry> overlays_;
    std::unordered_map<const Overlay*, OverlayView*> viewOfOverlay_;
    QList<std::shared_ptr<MapLayer>> layers_;
    std::shared_ptr<UserLocation> user_ = std::make_shared<UserLocation>();
    bool showsUser_ = false;
    Entry* selected_ = nullptr;
    bool scrollEnabled_ = true, zoomEnabled_ = true;
    // changeInPlace: whether it runs, what it changed so far, the entries and
    // overlays it added (their drawing known once it ends).
    bool inPlace_ = false, damagedAll_ = false, lowerChanged_ = false;
    QRegion damaged_;
    std::vector<const Annotation*> addedInPlace_;
    std::vector<const Overlay*> overlaysInPlace_;
    // setKeepsDrawingBelow: the z position, the drawing beneath it, where that
    // holds what the map draws now, where only top views are to be painted again.
    std::optional<double> keepsBelow_;
    QImage below_;
    QRegion belowKept_, upperOnly_;
    // A map once panned: the drawing of its ground, where that holds what the
    // map draws at the camera it was drawn for.
    bool keepsFrame_ = false;
    QImage frame_;
    QRegion frameKept_;
    Camera frameCam_;
    // Changes the map was told of (anything that asks for a paint), and the
    // drawing ahead: what it drew so far, for which count of changes.
    quint64 changes_ = 0;
    bool held_ = false, aheadDone_ = false;
    struct Ahead {
        quint64 changes = 0;
        enum Stage { Start, Land, Overlays, Layers, Lower, Upper } stage = Start;
        size_t next = 0;
        QList<Entry*> order;
        QImage image;
        int waits = 0;
    };
    Ahead ahead_;
    // The pixel format and ratio of the window's last paint.
    QImage::Format paintFormat_ = QImage::Format_Invalid;
    qreal paintDpr_ = 1;
    QVariantAnimation* anim_ = nullptr;
    // Dragging
    bool pressed_ = false, panning_ = false;
    QPointF pressPos_, lastPos_;
};

}  // namespace jl::map
