#include "mapview.h"

#include "graphicscontext.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "landdata.h"
#include "platform/ui/image.h"

namespace jl::map {

namespace {

bool gAnimations = true;
int gTilesDrawn = 0;
int gFramesMoved = 0;
bool gTrimOutlines = true;
bool gLandAsShown = true;

// Deepest zoom: the world 2^29 points wide.
constexpr double kMaxScale = 536870912.0;
constexpr double kDragThreshold = 3.0;

struct Palette {
    QColor water, land, coast, border;
};

Palette paletteFor(MapType t) {
    switch (t) {
        case MapType::Satellite:
            return {QColor(16, 36, 66), QColor(64, 82, 48), QColor(44, 60, 36), QColor()};
        case MapType::Hybrid:
            return {QColor(16, 36, 66), QColor(64, 82, 48), QColor(44, 60, 36),
                    QColor(236, 222, 140, 210)};
        case MapType::Standard:
            break;
    }
    return {QColor(166, 196, 226), QColor(236, 232, 222), QColor(150, 170, 190),
            QColor(186, 160, 180)};
}

double unitLatitudeY(double lat) { return unitPoint(Coordinate{lat, 0}).y(); }

}  // namespace

void MapView::setAnimationsEnabled(bool on) { gAnimations = on; }
bool MapView::animationsEnabled() { return gAnimations; }
int MapView::landTilesDrawn() { return gTilesDrawn; }
int MapView::framesMoved() { return gFramesMoved; }
void MapView::setLandOutlinesTrimmed(bool on) { gTrimOutlines = on; }
void MapView::setLandDrawnAsShown(bool on) { gLandAsShown = on; }

MapView::MapView(QWidget* parent) : QWidget(parent) { init(); }

MapView::MapView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    init();
}

MapView::~MapView() = default;

void MapView::init() {
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    cam_.scale = std::max(minScale(), 256.0);
    cam_ = clamp(cam_);
}

// ---- projection ---------------------------------------------------------------------

double MapView::minScale() const { return std::max({double(width()), double(height()), 64.0}); }

MapView::Camera MapView::clamp(Camera c) const {
    c.scale = std::clamp(c.scale, minScale(), kMaxScale);
    c.cx = std::clamp(c.cx, 0.0, 1.0);
    const double halfH = height() / (2 * c.scale);
    c.cy = halfH >= 0.5 ? 0.5 : std::clamp(c.cy, halfH, 1.0 - halfH);
    return c;
}

QPointF MapView::toView(const QPointF& u) const {
    return {(u.x() - cam_.cx) * cam_.scale + width() / 2.0,
            (u.y() - cam_.cy) * cam_.scale + height() / 2.0};
}

QPointF MapView::toUnit(const QPointF& v) const {
    return {(v.x() - width() / 2.0) / cam_.scale + cam_.cx,
            (v.y() - height() / 2.0) / cam_.scale + cam_.cy};
}

MapView::Camera MapView::cameraFor(const CoordinateRegion& r) const {
    const double lat = r.center.latitude;
    const double half = std::abs(r.span.latitudeDelta) / 2;
    const double top = unitLatitudeY(std::min(lat + half, kMaxLatitude));
    const double bottom = unitLatitudeY(std::max(lat - half, -kMaxLatitude));
    Camera c;
    c.cx = (r.center.longitude + 180.0) / 360.0;
    c.cy = (top + bottom) / 2;
    const double uw = std::abs(r.span.longitudeDelta) / 360.0;
    const double uh = bottom - top;
    // The region fills the view less its margins (never less than a third of it).
    const QMargins& m = fitMargins_;
    const double w = std::max(width() / 3.0, double(width() - m.left() - m.right()));
    const double h = std::max(height() / 3.0, double(height() - m.top() - m.bottom()));
    double s = kMaxScale;
    if (uw > 0) s = std::min(s, w / uw);
    if (uh > 0) s = std::min(s, h / uh);
    c.scale = s;
    // Uneven margins move the region's centre to the centre of the free room.
    c.cx += (m.right() - m.left()) / 2.0 / s;
    c.cy += (m.bottom() - m.top()) / 2.0 / s;
    return clamp(c);
}

CoordinateRegion MapView::region() const {
    const QPointF tl = toUnit(QPointF(0, 0));
    const QPointF br = toUnit(QPointF(width(), height()));
    const double top = coordinateForUnitPoint(tl).latitude;
    const double bottom = coordinateForUnitPoint(br).latitude;
    CoordinateRegion r;
    r.center = {(top + bottom) / 2, cam_.cx * 360.0 - 180.0};
    r.span = {top - bottom, (br.x() - tl.x()) * 360.0};
    return r;
}

CoordinateRegion MapView::regionThatFits(const CoordinateRegion& r) const {
    MapView* self = const_cast<MapView*>(this);
    const Camera saved = cam_;
    self->cam_ = cameraFor(r);
    const CoordinateRegion fitted = region();
    self->cam_ = saved;
    return fitted;
}

void MapView::setRegion(const CoordinateRegion& r, bool animated) {
    // A region that is not a number leaves the map where it is.
    if (!std::isfinite(r.center.latitude) || !std::isfinite(r.center.longitude) ||
        !std::isfinite(r.span.latitudeDelta) || !std::isfinite(r.span.longitudeDelta))
        return;
    moveTo(cameraFor(r), animated);
}

Coordinate MapView::centerCoordinate() const { return region().center; }

void MapView::setCenterCoordinate(const Coordinate& c, bool animated) {
    Camera t = cam_;
    t.cx = (c.longitude + 180.0) / 360.0;
    t.cy = unitLatitudeY(c.latitude);
    moveTo(clamp(t), animated);
}

void MapView::moveTo(const Camera& target, bool animated) {
    if (anim_) {
        anim_->stop();
        anim_->deleteLater();
        anim_ = nullptr;
    }
    if (delegate_) delegate_->regionWillChange(*this, animated);
    if (!animated || !gAnimations) {
        applyCamera(target);
        if (delegate_) delegate_->regionDidChange(*this, animated);
        return;
    }
    const Camera from = cam_;
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(300);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant& v) {
        const double k = v.toDouble();
        Camera c;
        c.cx = from.cx + (target.cx - from.cx) * k;
        c.cy = from.cy + (target.cy - from.cy) * k;
        c.scale =
            std::exp(std::log(from.scale) + (std::log(target.scale) - std::log(from.scale)) * k);
        applyCamera(c);
    });
    connect(anim_, &QVariantAnimation::finished, this, [this, target] {
        applyCamera(target);
        anim_->deleteLater();
        anim_ = nullptr;
        if (delegate_) delegate_->regionDidChange(*this, true);
    });
    anim_->start();
}

void MapView::applyCamera(const Camera& c) {
    const Camera to = clamp(c);
    if (to.scale != cam_.scale) {
        cam_ = to;
        repaintAll();
        return;
    }
    // A pan: from now on the map keeps its drawing, which the next paint moves.
    cam_ = to;
    keepsFrame_ = true;
    belowKept_ = upperOnly_ = QRegion();
    if (inPlace_)
        damagedAll_ = true;
    else
        requestPaint();
}

void MapView::setMapType(MapType t) {
    type_ = t;
    repaintAll();
}

QPointF MapView::convertCoordinate(const Coordinate& c, const QWidget* toView) const {
    QPointF p = this->toView(unitPoint(c));
    if (toView && toView != this) p += QPointF(toView->mapFromGlobal(mapToGlobal(QPoint(0, 0))));
    return p;
}

Coordinate MapView::convertPoint(const QPointF& p, const QWidget* fromView) const {
    QPointF q = p;
    if (fromView && fromView != this)
        q += QPointF(mapFromGlobal(fromView->mapToGlobal(QPoint(0, 0))));
    return coordinateForUnitPoint(toUnit(q));
}

MapPoint MapView::mapPointForPoint(const QPointF& p, const QWidget* fromView) const {
    QPointF q = p;
    if (fromView && fromView != this)
        q += QPointF(mapFromGlobal(fromView->mapToGlobal(QPoint(0, 0))));
    const QPointF u = toUnit(q);
    // Projecting a coordinate keeps it inside the Mercator limits.
    return {u.x() * kWorldSize, std::clamp(u.y(), 0.0, 1.0) * kWorldSize};
}

QPointF MapView::pointForMapPoint(const MapPoint& m) const {
    return toView(QPointF(m.x / kWorldSize, m.y / kWorldSize));
}

void MapView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ++changes_;
    belowKept_ = upperOnly_ = frameKept_ = QRegion();
    cam_ = clamp(cam_);
}

// ---- annotations ----------------------------------------------------------------------

MapView::Entry* MapView::entryFor(const Annotation* a) const {
    const auto it = byAnnotation_.find(a);
    return it == byAnnotation_.end() ? nullptr : it->second;
}

void MapView::addAnnotation(const std::shared_ptr<Annotation>& a) {
    if (!a || entryFor(a.get())) return;
    addEntry(a, qsizetype(entries_.size()));
}

void MapView::insertAnnotations(const QList<std::shared_ptr<Annotation>>& list,
                                const Annotation* before) {
    qsizetype at = qsizetype(entries_.size());
    if (Entry* b = before ? entryFor(before) : nullptr)
        for (qsizetype i = 0; i < at; ++i)
            if (entries_[size_t(i)].get() == b) {
                at = i;
                break;
            }
    for (const auto& a : list) {
        if (!a || entryFor(a.get())) continue;
        addEntry(a, at++);
    }
}

void MapView::addEntry(const std::shared_ptr<Annotation>& a, qsizetype at) {
    ++changes_;
    auto e = std::make_unique<Entry>();
    e->annotation = a;
    e->order = nextOrder_++;
    AnnotationView* v = delegate_ ? delegate_->viewForAnnotation(*this, a) : nullptr;
    if (!v) {
        if (a.get() == user_.get()) {
            v = new AnnotationView(a, QStringLiteral("userlocation"));
            v->setFrame(QRectF(0, 0, 16, 16));
        } else {
            v = new PinAnnotationView(a, QStringLiteral("pin"));
        }
    }
    v->map_ = this;
    e->view.reset(v);
    Entry& ref = *e;
    byAnnotation_.emplace(a.get(), &ref);
    entries_.insert(entries_.begin() + at, std::move(e));
    if (auto* pin = dynamic_cast<PinAnnotationView*>(v); pin && pin->animatesDrop()) startDrop(ref);
    if (inPlace_)
        addedInPlace_.push_back(a.get());
    else
        repaintAll();
}

void MapView::addAnnotations(const QList<std::shared_ptr<Annotation>>& list) {
    for (const auto& a : list) addAnnotation(a);
}

void MapView::releaseView(std::unique_ptr<AnnotationView> view) {
    if (!view) return;
    view->map_ = nullptr;
    view->selected_ = false;
    view->dropOffset_ = 0;
    if (view->reuseIdentifier().isEmpty()) return;
    reuse_[view->reuseIdentifier()].push_back(std::move(view));
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& a) { removeAnnotations({a}); }

// The entries go in one pass over the list, however many there are; their views
// are released in the order the list names them.
void MapView::removeAnnotations(const QList<std::shared_ptr<Annotation>>& list) {
    bool removed = false;
    for (const auto& a : list) {
        const auto it = a ? byAnnotation_.find(a.get()) : byAnnotation_.end();
        if (it == byAnnotation_.end()) continue;
        Entry* e = it->second;
        ++changes_;
        damage(*e);
        byAnnotation_.erase(it);
        if (selected_ == e) {
            selected_ = nullptr;
            repaintAll();  // its callout goes
        }
        releaseView(std::move(e->view));
        removed = true;
    }
    if (!removed) return;
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->view; });
    if (!inPlace_) repaintAll();
}

QList<std::shared_ptr<Annotation>> MapView::annotations() const {
    QList<std::shared_ptr<Annotation>> list;
    list.reserve(qsizetype(entries_.size()));
    for (const auto& e : entries_) list.append(e->annotation);
    return list;
}

AnnotationView* MapView::viewForAnnotation(const std::shared_ptr<Annotation>& a) const {
    Entry* e = entryFor(a.get());
    return e ? e->view.get() : nullptr;
}

AnnotationView* MapView::dequeueReusableAnnotationView(const QString& id) {
    auto it = reuse_.find(id);
    if (it == reuse_.end() || it->second.empty()) return nullptr;
    AnnotationView* v = it->second.back().release();
    it->second.pop_back();
    v->prepareForReuse();
    return v;
}

void MapView::selectAnnotation(const std::shared_ptr<Annotation>& a, bool) {
    Entry* e = entryFor(a.get());
    if (!e || e == selected_) return;
    if (selected_) deselectAnnotation(selected_->annotation);
    selected_ = e;
    e->view->selected_ = true;
    if (delegate_) delegate_->didSelectAnnotationView(*this, e->view.get());
    repaintAll();
}

void MapView::deselectAnnotation(const std::shared_ptr<Annotation>& a, bool) {
    if (!selected_ || selected_->annotation != a) return;
    Entry* e = selected_;
    selected_ = nullptr;
    e->view->selected_ = false;
    if (delegate_) delegate_->didDeselectAnnotationView(*this, e->view.get());
    repaintAll();
}

QList<std::shared_ptr<Annotation>> MapView::selectedAnnotations() const {
    if (!selected_) return {};
    return {selected_->annotation};
}

QRectF MapView::calloutFrame() const {
    if (!selected_ || !selected_->view->canShowCallout() ||
        selected_->annotation->title().isEmpty())
        return {};
    const_cast<MapView*>(this)->placeViews();
    return calloutRect(*selected_);
}

QRectF MapView::calloutAccessoryFrame() const {
    if (calloutFrame().isEmpty() || !selected_->view->hasRightCalloutAccessory()) return {};
    return calloutAccessoryRect(*selected_);
}

void MapView::startDrop(Entry& e) {
    AnnotationView* v = e.view.get();
    if (!gAnimations) return;
    v->dropOffset_ = height();
    auto* a = new QVariantAnimation(this);
    a->setDuration(350);
    a->setStartValue(double(height()));
    a->setEndValue(0.0);
    a->setEasingCurve(QEasingCurve::InQuad);
    // The view may be released while it falls: look it up by its annotation.
    std::weak_ptr<Annotation> ann = e.annotation;
    connect(a, &QVariantAnimation::valueChanged, this, [this, ann](const QVariant& val) {
        auto sp = ann.lock();
        if (Entry* en = sp ? entryFor(sp.get()) : nullptr) {
            en->view->dropOffset_ = val.toDouble();
            repaintAll();
        }
    });
    connect(a, &QVariantAnimation::finished, a, &QObject::deleteLater);
    a->start();
}

// ---- overlays and layers ----------------------------------------------------------------

void MapView::addOverlay(const std::shared_ptr<Overlay>& o) { insertOverlay(o, nullptr); }

void MapView::insertOverlay(const std::shared_ptr<Overlay>& o, const Overlay* before) {
    if (!o) return;
    ++changes_;
    OverlayView* v = delegate_ ? delegate_->viewForOverlay(*this, o) : nullptr;
    if (!v)
        if (auto line = std::dynamic_pointer_cast<Polyline>(o)) v = new PolylineView(line);
    auto at = overlays_.end();
    if (before && viewOfOverlay_.count(before))
        at = std::find_if(overlays_.begin(), overlays_.end(),
                          [before](const OverlayEntry& e) { return e.overlay.get() == before; });
    overlays_.insert(at, {o, std::unique_ptr<OverlayView>(v)});
    viewOfOverlay_.emplace(o.get(), v);  // the first entry of an overlay added twice
    if (inPlace_)
        overlaysInPlace_.push_back(o.get());
    else
        repaintAll();
}

void MapView::removeOverlay(const std::shared_ptr<Overlay>& o) { removeOverlays({o}); }

// Each overlay named removes its first entry left, as one removal after the other
// would, in one pass over the overlays.
void MapView::removeOverlays(const QList<std::shared_ptr<Overlay>>& list) {
    std::unordered_map<const Overlay*, int> times;
    for (const auto& o : list)
        if (o && viewOfOverlay_.count(o.get())) ++times[o.get()];
    if (times.empty()) return;
    ++changes_;
    std::erase_if(overlays_, [&](const OverlayEntry& e) {
        const auto it = times.find(e.overlay.get());
        if (it == times.end() || it->second == 0) return false;
        --it->second;
        damage(e.view.get());
        return true;
    });
    viewOfOverlay_.clear();
    for (const OverlayEntry& e : overlays_) viewOfOverlay_.emplace(e.overlay.get(), e.view.get());
    if (!inPlace_) repaintAll();
}

QList<std::shared_ptr<Overlay>> MapView::overlays() const {
    QList<std::shared_ptr<Overlay>> list;
    list.reserve(qsizetype(overlays_.size()));
    for (const auto& e : overlays_) list.append(e.overlay);
    return list;
}

OverlayView* MapView::viewForOverlay(const std::shared_ptr<Overlay>& o) const {
    const auto it = viewOfOverlay_.find(o.get());
    return it == viewOfOverlay_.end() ? nullptr : it->second;
}

void MapView::addLayer(const std::shared_ptr<MapLayer>& layer) {
    if (layer && !layers_.contains(layer)) layers_.append(layer);
    repaintAll();
}

void MapView::removeLayer(const std::shared_ptr<MapLayer>& layer) {
    layers_.removeAll(layer);
    repaintAll();
}

void MapView::setShowsUserLocation(bool on) {
    if (on == showsUser_) return;
    showsUser_ = on;
    if (on && user_->location) addAnnotation(user_);
    if (!on) removeAnnotation(user_);
}

void MapView::setUserLocation(const std::optional<Coordinate>& c) {
    user_->location = c;
    if (showsUser_ && c && !entryFor(user_.get())) addAnnotation(user_);
    if (!c) removeAnnotation(user_);
    repaintAll();
}

// ---- painting -----------------------------------------------------------------------

void MapView::repaintAll() {
    belowKept_ = upperOnly_ = frameKept_ = QRegion();
    if (inPlace_)
        damagedAll_ = true;
    else
        requestPaint();
}

void MapView::requestPaint() {
    ++changes_;
    if (!held_) update();
}

void MapView::requestPaint(const QRegion& area) {
    ++changes_;
    if (!held_) update(area);
}

void MapView::viewNeedsDisplay(const AnnotationView* v) {
    // A view added in place is painted where it draws once the change ends.
    if (inPlace_ && v && v->annotation() &&
        std::find(addedInPlace_.begin(), addedInPlace_.end(), v->annotation().get()) !=
            addedInPlace_.end())
        return;
    repaintAll();
}

std::optional<QRect> MapView::drawnRect(const Entry& e) const {
    const AnnotationView* v = e.view.get();
    if (!v) return QRect();
    const std::optional<QRectF> drawn = v->drawnRect();
    if (!drawn) return std::nullopt;
    if (v->isHidden() || v->size().isEmpty()) return QRect();
    const QPointF center = toView(unitPoint(e.annotation->coordinate())) + v->centerOffset() -
                           QPointF(0, v->dropOffset());
    const QPointF topLeft = center - QPointF(v->size().width() / 2, v->size().height() / 2);
    // Antialiased edges reach one point further; one more keeps clear of rounding.
    return drawn->translated(topLeft).toAlignedRect().adjusted(-2, -2, 2, 2);
}

void MapView::damage(const Entry& e) {
    if (!inPlace_ || damagedAll_) return;
    if (!keepsBelow_ || !e.view || e.view->zPosition() < *keepsBelow_) lowerChanged_ = true;
    if (const std::optional<QRect> r = drawnRect(e)) {
        damaged_ += *r & rect();
    } else {
        damagedAll_ = true;
        frameKept_ = QRegion();
    }
}

void MapView::damage(const OverlayView* v) {
    if (!inPlace_ || damagedAll_ || !v) return;
    lowerChanged_ = true;
    if (const std::optional<QRegion> area = const_cast<OverlayView*>(v)->drawnArea(*this)) {
        damaged_ += *area;
    } else {
        damagedAll_ = true;
        frameKept_ = QRegion();
    }
}

void MapView::changeInPlace(const std::function<void()>& edit) {
    if (inPlace_) {
        edit();
        return;
    }
    inPlace_ = true;
    ++changes_;
    damagedAll_ = lowerChanged_ = false;
    damaged_ = QRegion();
    addedInPlace_.clear();
    overlaysInPlace_.clear();
    edit();
    for (const Annotation* a : addedInPlace_)
        if (Entry* e = entryFor(a)) damage(*e);
    for (const Overlay* o : overlaysInPlace_)
        if (const auto it = viewOfOverlay_.find(o); it != viewOfOverlay_.end()) damage(it->second);
    inPlace_ = false;
    addedInPlace_.clear();
    overlaysInPlace_.clear();
    forgetKept(damaged_);
    if (damagedAll_) {
        requestPaint();
    } else if (!damaged_.isEmpty()) {
        if (lowerChanged_) {
            belowKept_ -= damaged_;
            upperOnly_ = QRegion();
        } else {
            upperOnly_ += damaged_;
        }
        requestPaint(damaged_);
    }
    damaged_ = QRegion();
}

void MapView::placeViews() {
    for (const auto& e : entries_) {
        AnnotationView* v = e->view.get();
        v->placedCenter_ = toView(unitPoint(e->annotation->coordinate())) + v->centerOffset() -
                           QPointF(0, v->dropOffset());
    }
}

QList<MapView::Entry*> MapView::paintOrder() const {
    QList<Entry*> order;
    order.reserve(qsizetype(entries_.size()));
    for (const auto& e : entries_) order.append(e.get());
    std::stable_sort(order.begin(), order.end(), [this](const Entry* a, const Entry* b) {
        const int sa = a == selected_, sb = b == selected_;
        if (sa != sb) return sa < sb;
        return a->view->zPosition() < b->view->zPosition();
    });
    return order;
}

// The land is drawn in tiles of a zoom, kept for the process in one store that
// every map shares: a pan draws only the tiles that come into view, and a map
// opened again where one was before (an airport's close-up) draws no land at
// all. A tile has kTile points a side, kTile * ratio pixels, and is kept per
// zoom, map type and ratio. The tiles of a zoom in motion are not kept.
namespace {
constexpr double kBeak = 8;  // how far a callout's beak reaches out
constexpr int kTile = 256;
// What the kept tiles may take: 256 tiles at ratio 1 (about 40 phone maps' worth).
constexpr qsizetype kTileBudget = 64 * 1024 * 1024;
// How far past a block's edges, in points, its outlines are drawn as they are:
// more than a hairline's reach at any ratio (the painter draws lines ending a
// pixel or two outside its image).
constexpr double kSlack = 8;

struct TileKey {
    double scale;
    int type;
    qreal ratio;
    qint64 tx, ty;
    auto tie() const { return std::tie(scale, type, ratio, tx, ty); }
    bool operator<(const TileKey& o) const { return tie() < o.tie(); }
};

}  // namespace

// The tiles that are not kept yet are drawn together in one image, a block (the
// outlines are gathered once for all of them), and the block is drawn as it is
// shown: a paint draws the part of it that it shows, and the rest waits for a
// paint that shows it (an airport's close-up shows about a fifth of its 3 x 3
// tiles). A part is drawn through a clip of whole pixels, which cuts the
// painter's spans and changes none of the pixels inside it: every pixel drawn is
// the one the whole block has.
//
// A block's first paints draw its part straight onto the map where the map's
// pixels lie on the block's (a whole ratio, moved by whole pixels), so the frame
// does not wait for the block's new memory, whose pages cost more than the
// drawing on some machines. The same outlines are drawn through the same clip;
// only the hairline coast's smoothing may differ by a few levels, as Qt clips
// hairlines where the image drawn into ends. The block itself is made and drawn
// once the frame is out, for the paints after it.
struct MapView::LandBlock {
    QImage pixels;  // made at its first part drawn in it; only what `drawn` covers is drawn
    QRegion drawn;  // in the block's points
    QRegion onMap;  // drawn onto a map only, to draw into the block once the frame is out
    qint64 tx = 0, ty = 0;
    int nx = 0, ny = 0;
    // The zoom, map type and ratio it is drawn at.
    double scale = 0;
    MapType type = MapType::Standard;
    qreal dpr = 1;
};

namespace {

struct Tile {
    std::shared_ptr<MapView::LandBlock> block;
    QPoint at;  // the tile's top left in the block, in points
};

// Least recently used tiles go first once the store holds more than its budget.
class TileStore {
public:
    static TileStore& shared() {
        static TileStore store;
        return store;
    }
    const Tile* find(const TileKey& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        used_.splice(used_.begin(), used_, it->second);
        return &it->second->second;
    }
    void insert(const TileKey& key, const Tile& tile) {
        if (index_.count(key)) return;
        used_.emplace_front(key, tile);
        index_.emplace(key, used_.begin());
        bytes_ += bytesOf(tile);
        while (bytes_ > kTileBudget && used_.size() > 1) {
            bytes_ -= bytesOf(used_.back().second);
            index_.erase(used_.back().first);
            used_.pop_back();
        }
    }
    void clear() {
        used_.clear();
        index_.clear();
        bytes_ = 0;
    }

private:
    // A tile's own pixels (a tile is a part of its block, whose rows are longer).
    static qsizetype bytesOf(const Tile& tile) {
        const qsizetype side = std::lround(kTile * tile.block->dpr);
        return side * side * 4;
    }
    std::list<std::pair<TileKey, Tile>> used_;  // most recently used first
    std::map<TileKey, std::list<std::pair<TileKey, Tile>>::iterator> index_;
    qsizetype bytes_ = 0;
};
}  // namespace

void MapView::drawBlock(LandBlock& block, const QRegion& part, QPainter* onto, const QPointF& at) {
    const bool trimmed = gTrimOutlines;
    const Palette pal = paletteFor(block.type);
    const qint64 tx = block.tx, ty = block.ty;
    const int nx = block.nx, ny = block.ny;
    const double s = block.scale;
    const LandData::Level& level = LandData::shared().levelFor(s);
    const QRectF unit(tx * double(kTile) / s, ty * double(kTile) / s, nx * kTile / s,
                      ny * kTile / s);
    // Shapes may run a little past the world's edges: one more copy each side.
    const int kFirst = int(std::floor(unit.left())) - 1, kLast = int(std::floor(unit.right())) + 1;
    QPainterPath land;
    land.setFillRule(Qt::OddEvenFill);
    QPainterPath borders;
    QPolygonF poly;
    const double ox = tx * double(kTile), oy = ty * double(kTile);
    // Which sides of the block, grown by kSlack points, a point lies beyond (a bit
    // a side).
    const double w = nx * double(kTile), h = ny * double(kTile);
    auto beyond = [&](const QPointF& q) {
        return (q.x() < -kSlack ? 1 : 0) | (q.x() > w + kSlack ? 2 : 0) |
               (q.y() < -kSlack ? 4 : 0) | (q.y() > h + kSlack ? 8 : 0);
    };
    for (int k = kFirst; k <= kLast; ++k) {
        const QRectF copy = unit.translated(-k, 0);
        auto add = [&](const LandData::Shape& sh, QPainterPath& path, bool closed) {
            if (sh.right < copy.left() || sh.left > copy.right() || sh.bottom < copy.top() ||
                sh.top > copy.bottom())
                return;
            const QPointF* points = level.pointsOf(sh);
            poly.resize(0);
            poly.reserve(sh.count);
            // A run of points that all lie beyond one side is drawn as the line from
            // its first to its last: that line lies beyond the same side, so it
            // crosses each row of pixels as often, odd or even, as the run did (the
            // fill is the same) and its hairline, like the run's, falls outside the
            // block. Every line that comes near the block is drawn as it was.
            int run = 0;   // the sides every point of the run lies beyond
            QPointF held;  // the run's last point so far, not yet added
            bool holding = false;
            for (qsizetype i = 0; i < qsizetype(sh.count); ++i) {
                const QPointF q((points[i].x() + k) * s - ox, points[i].y() * s - oy);
                const int b = trimmed ? beyond(q) : 0;
                if (run & b) {
                    run &= b;
                    held = q;
                    holding = true;
                    continue;
                }
                if (holding) poly.append(held);
                holding = false;
                poly.append(q);
                run = b;
            }
            if (holding) poly.append(held);
            path.addPolygon(poly);
            if (closed) path.closeSubpath();
        };
        for (const auto& sh : level.land) add(sh, land, true);
        if (pal.border.isValid() && s >= 600)
            for (const auto& sh : level.borders) add(sh, borders, false);
    }
    std::optional<QPainter> own;
    if (onto) {
        // The map under the part is the water already (paintLand).
        onto->save();
        onto->translate(at);
        onto->setClipRegion(part, Qt::IntersectClip);
    } else {
        const qreal dpr = block.dpr;
        if (block.pixels.isNull()) {
            block.pixels =
                QImage(QSize(kTile * nx, kTile * ny) * dpr, QImage::Format_ARGB32_Premultiplied);
            block.pixels.setDevicePixelRatio(dpr);
        }
        // A new block's memory is only promised: its pages are made present in one
        // call before the fill below touches them (rows of the whole block's width,
        // so a part touches every page of its rows), where each page's own first
        // touch costs many times more.
        ui::faultInPixels(block.pixels, QRectF(QRectF(part.boundingRect()).topLeft() * dpr,
                                               QRectF(part.boundingRect()).size() * dpr)
                                            .toAlignedRect());
        own.emplace(&block.pixels);
        own->setClipRegion(part);
        own->setCompositionMode(QPainter::CompositionMode_Source);
        own->fillRect(QRectF(0, 0, w, h), pal.water);
        own->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    QPainter& p = onto ? *onto : *own;
    // The land is filled without antialiasing (much the cheaper) and its
    // smoothed hairline coast drawn over the edge; hairlines (cosmetic pens)
    // take the painter's fast line path.
    p.setPen(Qt::NoPen);
    p.setBrush(pal.land);
    p.drawPath(land);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(pal.coast, 0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(land);
    if (!borders.isEmpty()) {
        p.setPen(QPen(pal.border, 0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(borders);
    }
    if (onto) onto->restore();
}

void MapView::drawBlockLater(const std::shared_ptr<LandBlock>& block) {
    QTimer::singleShot(0, [weak = std::weak_ptr<LandBlock>(block)] {
        const std::shared_ptr<LandBlock> b = weak.lock();
        if (!b) return;  // no tile of it is kept any longer
        const QRegion rest = b->onMap - b->drawn;
        b->onMap = QRegion();
        if (rest.isEmpty()) return;
        drawBlock(*b, rest);
        b->drawn += rest;
    });
}

void MapView::dropLandTiles() { TileStore::shared().clear(); }

namespace {
// A tile of a block, read-only and sharing the block's pixels (the block lives
// while the image does): cutting a block into tiles copies nothing.
QImage tileOf(const std::shared_ptr<MapView::LandBlock>& block, int x, int y, int pixels) {
    const QImage& b = block->pixels;
    QImage tile(
        b.constScanLine(y) + qsizetype(x) * (b.depth() / 8), pixels, pixels, b.bytesPerLine(),
        b.format(),
        [](void* info) { delete static_cast<std::shared_ptr<MapView::LandBlock>*>(info); },
        new std::shared_ptr<MapView::LandBlock>(block));
    tile.setDevicePixelRatio(b.devicePixelRatio());
    return tile;
}
}  // namespace

void MapView::paintLand(QPainter& p) const {
    p.fillRect(QRectF(0, 0, width(), height()), paletteFor(type_).water);
    const qreal dpr = devicePixelRatioOf(p);
    TileStore& store = TileStore::shared();
    // A zoom in motion passes through scales never seen again: its tiles are drawn
    // for the frame only.
    const bool keep = !anim_;
    auto keyOf = [&](qint64 tx, qint64 ty) { return TileKey{cam_.scale, int(type_), dpr, tx, ty}; };
    const int tilePixels = int(std::lround(kTile * dpr));
    // World pixel (0, 0) on the screen.
    const QPointF origin = landOrigin(cam_);
    const double ox = origin.x(), oy = origin.y();
    const double worldH = cam_.scale;
    const qint64 tx0 = qint64(std::floor(-ox / kTile)),
                 tx1 = qint64(std::floor((width() - ox) / kTile));
    const qint64 ty0 = std::max<qint64>(0, qint64(std::floor(-oy / kTile)));
    const qint64 ty1 = std::min<qint64>(qint64(std::ceil(worldH / kTile)) - 1,
                                        qint64(std::floor((height() - oy) / kTile)));
    // The frame's tiles; those not kept yet make one new block.
    std::map<std::pair<qint64, qint64>, Tile> frame;
    qint64 mx0 = tx1 + 1, mx1 = tx0 - 1, my0 = ty1 + 1, my1 = ty0 - 1;
    for (qint64 ty = ty0; ty <= ty1; ++ty)
        for (qint64 tx = tx0; tx <= tx1; ++tx) {
            if (const Tile* kept = store.find(keyOf(tx, ty))) {
                frame.emplace(std::make_pair(tx, ty), *kept);
                continue;
            }
            mx0 = std::min(mx0, tx), mx1 = std::max(mx1, tx);
            my0 = std::min(my0, ty), my1 = std::max(my1, ty);
        }
    if (mx0 <= mx1) {
        auto block = std::make_shared<LandBlock>();
        block->tx = mx0, block->ty = my0;
        block->nx = int(mx1 - mx0 + 1), block->ny = int(my1 - my0 + 1);
        block->scale = cam_.scale;
        block->type = type_;
        block->dpr = dpr;
        gTilesDrawn += block->nx * block->ny;
        for (int y = 0; y < block->ny; ++y)
            for (int x = 0; x < block->nx; ++x) {
                const auto at = std::make_pair(mx0 + x, my0 + y);
                if (frame.count(at)) continue;
                Tile tile{block, QPoint(x * kTile, y * kTile)};
                if (keep) store.insert(keyOf(at.first, at.second), tile);
                frame.emplace(at, std::move(tile));
            }
    }
    // What this paint shows of the map, grown by two points (a tile drawn at a
    // ratio that is not whole may take a neighbouring pixel); off, the whole of
    // every block.
    QRectF shown(0, 0, width(), height());
    if (p.hasClipping()) shown &= p.clipBoundingRect();
    const QRect need = shown.toAlignedRect().adjusted(-2, -2, 2, 2);
    // The parts of the blocks this paint shows and that are not drawn yet.
    std::map<std::shared_ptr<LandBlock>, QRegion> missing;
    for (const auto& [at, tile] : frame) {
        const QRect area(int(ox + at.first * double(kTile)), int(oy + at.second * double(kTile)),
                         kTile, kTile);
        const QRect part = gLandAsShown ? (area & need) : area;
        if (part.isEmpty()) continue;
        const QRegion inBlock =
            QRegion(part.translated(tile.at - area.topLeft())) - tile.block->drawn;
        if (!inBlock.isEmpty()) missing[tile.block] += inBlock;
    }
    // Where a block's pixels fall on whole pixels of the map (a whole ratio, the
    // painter moved by whole pixels), a block none of whose part is drawn yet
    // draws its part onto the map, and the block waits for the frame to be out.
    const QTransform device = p.deviceTransform();
    const bool onWholePixels = gLandAsShown && device.type() <= QTransform::TxScale &&
                               device.m11() == dpr && device.m22() == dpr &&
                               dpr == std::floor(dpr) && device.dx() == std::floor(device.dx()) &&
                               device.dy() == std::floor(device.dy());
    for (auto& [block, part] : missing) {
        const QPointF blockAt(ox + block->tx * double(kTile), oy + block->ty * double(kTile));
        // A block that reaches past the world's south edge shows only down to it.
        const bool whole = blockAt.y() + block->ny * double(kTile) <= oy + worldH;
        if (onWholePixels && whole && block->pixels.isNull()) {
            drawBlock(*block, part, &p, blockAt);
            // The zoom in motion keeps none of its tiles.
            if (keep) {
                if (block->onMap.isEmpty()) drawBlockLater(block);
                block->onMap += part;
            }
            continue;
        }
        // With what earlier paints drew onto their maps only.
        const QRegion now = part + (block->onMap - block->drawn);
        block->onMap = QRegion();
        drawBlock(*block, now);
        block->drawn += now;
    }
    for (const auto& [at, tile] : frame) {
        if (tile.block->pixels.isNull()) continue;  // drawn onto the map above
        const double top = oy + at.second * double(kTile);
        // The last row of tiles stops at the world's south edge.
        const double h = std::min<double>(kTile, oy + worldH - top);
        if (h <= 0) continue;
        p.drawImage(QRectF(ox + at.first * double(kTile), top, kTile, h),
                    tileOf(tile.block, tile.at.x() * tilePixels / kTile,
                           tile.at.y() * tilePixels / kTile, tilePixels),
                    QRectF(0, 0, kTile * dpr, h * dpr));
    }
}

QPointF MapView::landOrigin(const Camera& c) const {
    return {std::round(width() / 2.0 - c.cx * c.scale),
            std::round(height() / 2.0 - c.cy * c.scale)};
}

QRectF MapView::calloutArea() const {
    // The part of the map its window shows (a parent may cut it off), less what
    // the delegate says other views cover.
    QRectF area = rect();
    if (isVisible()) {
        const QRect shown = visibleRegion().boundingRect();
        if (!shown.isEmpty()) area &= QRectF(shown);
    }
    if (delegate_)
        area =
            area.marginsRemoved(QMarginsF(delegate_->calloutInsets(*const_cast<MapView*>(this))));
    // Too little left to hold a callout: the whole map.
    if (area.width() < 80 || area.height() < 60) area = rect();
    return area;
}

MapView::CalloutPlace MapView::calloutPlace(const Entry& e) const {
    const AnnotationView* v = e.view.get();
    const QString title = e.annotation->title(), sub = e.annotation->subtitle();
    QFont tf = font();
    tf.setPixelSize(15);
    tf.setBold(true);
    QFont sf = font();
    sf.setPixelSize(12);
    const QRectF area = calloutArea().adjusted(4, 4, -4, -4);
    double w = QFontMetricsF(tf).horizontalAdvance(title);
    if (!sub.isEmpty()) w = std::max(w, QFontMetricsF(sf).horizontalAdvance(sub));
    w = std::clamp(w + 24 + (v->hasRightCalloutAccessory() ? 34 : 0), 60.0,
                   std::max(60.0, area.width()));
    const double h = sub.isEmpty() ? 36 : 46;
    const QRectF f = v->frame();
    const QPointF anchor = f.center() - v->centerOffset();
    // Above the view, pointing down at its anchor; below it, pointing up, when
    // there is no room above and there is below.
    CalloutPlace place;
    double top = f.top() - kBeak - h;
    if (top < area.top() && f.bottom() + kBeak + h <= area.bottom()) {
        place.below = true;
        top = f.bottom() + kBeak;
    }
    // A view under a covered strip: the callout stays out of the strip.
    top = std::max(area.top(), std::min(top, area.bottom() - h));
    // Along the edges the callout moves in; its beak keeps to the anchor.
    const double left =
        std::clamp(anchor.x() - w / 2, area.left(), std::max(area.left(), area.right() - w));
    place.rect = QRectF(left, top, w, h);
    place.beakX = std::clamp(anchor.x(), left + 14, left + w - 14);
    return place;
}

QRectF MapView::calloutRect(const Entry& e) const { return calloutPlace(e).rect; }

QRectF MapView::calloutAccessoryRect(const Entry& e) const {
    const QRectF r = calloutRect(e);
    return QRectF(r.right() - 30, r.center().y() - 12, 24, 24);
}

void MapView::paintCallout(QPainter& p, const Entry& e) const {
    const AnnotationView* v = e.view.get();
    const CalloutPlace place = calloutPlace(e);
    const QRectF r = place.rect;
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    const double ax = place.beakX;
    const double base = place.below ? r.top() + 1 : r.bottom() - 1;
    const double tip = place.below ? r.top() - kBeak : r.bottom() + kBeak;
    QPolygonF beak({QPointF(ax - 8, base), QPointF(ax, tip), QPointF(ax + 8, base)});
    path.addPolygon(beak);
    path = path.simplified();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(20, 20, 20, 200), 1));
    p.setBrush(QColor(30, 34, 40, 225));
    p.drawPath(path);
    const QString title = e.annotation->title(), sub = e.annotation->subtitle();
    QFont tf = font();
    tf.setPixelSize(15);
    tf.setBold(true);
    QFont sf = font();
    sf.setPixelSize(12);
    const double right = v->hasRightCalloutAccessory() ? 34 : 0;
    const QRectF textBox = r.adjusted(12, 4, -12 - right, -4);
    p.setPen(Qt::white);
    p.setFont(tf);
    // Texts of annotations come from outside: drawn as plain text, one line each.
    if (sub.isEmpty()) {
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetricsF(tf).elidedText(title, Qt::ElideRight, textBox.width()));
    } else {
        p.drawText(QRectF(textBox.left(), textBox.top(), textBox.width(), 20),
                   Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetricsF(tf).elidedText(title, Qt::ElideRight, textBox.width()));
        p.setFont(sf);
        p.drawText(QRectF(textBox.left(), textBox.top() + 21, textBox.width(), 16),
                   Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetricsF(sf).elidedText(sub, Qt::ElideRight, textBox.width()));
    }
    if (v->hasRightCalloutAccessory()) {
        const QRectF b = calloutAccessoryRect(e);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor(36, 112, 220));
        p.drawEllipse(b);
        p.drawLine(QPointF(b.center().x() - 2, b.center().y() - 5),
                   QPointF(b.center().x() + 3, b.center().y()));
        p.drawLine(QPointF(b.center().x() + 3, b.center().y()),
                   QPointF(b.center().x() - 2, b.center().y() + 5));
    }
}

void MapView::render(QPainter& p) { paintArea(p, nullptr, Part::All); }

void MapView::paintArea(QPainter& p, const QRegion* area, Part part, bool clipped) {
    if (area && area->rectCount() == 1 && area->boundingRect().contains(rect())) area = nullptr;
    p.save();
    p.setClipRect(QRectF(0, 0, width(), height()), clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    if (part != Part::Upper && part != Part::Views) {
        paintLand(p);
        for (const auto& e : overlays_) {
            if (!e.view) continue;
            if (area && !e.view->drawsInto(*this, *area)) continue;
            p.save();
            e.view->draw(p, *this);
            p.restore();
        }
        for (const auto& layer : layers_) {
            p.save();
            layer->paint(p, *this);
            p.restore();
        }
    }
    if (part == Part::Ground) {
        p.restore();
        return;
    }
    placeViews();
    for (Entry* e : paintOrder()) paintView(p, *e, part, area);
    if ((part == Part::All || part == Part::Upper) && selected_ &&
        selected_->view->canShowCallout() && !selected_->annotation->title().isEmpty())
        paintCallout(p, *selected_);
    p.restore();
}

void MapView::paintView(QPainter& p, Entry& e, Part part, const QRegion* area) {
    AnnotationView* v = e.view.get();
    if ((part == Part::Lower || part == Part::Upper) &&
        (v->zPosition() >= *keepsBelow_) != (part == Part::Upper))
        return;
    if (v->isHidden() || v->size().isEmpty()) return;
    const QRectF f = v->frame();
    if (!f.intersects(QRectF(0, 0, width(), height()))) return;
    if (area) {
        const std::optional<QRectF> drawn = v->drawnRect();
        if (drawn && !area->intersects(
                         drawn->translated(f.topLeft()).toAlignedRect().adjusted(-2, -2, 2, 2)))
            return;
    }
    p.save();
    p.translate(f.topLeft());
    if (e.annotation.get() == user_.get() && !dynamic_cast<PinAnnotationView*>(v)) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Qt::white, 2.5));
        p.setBrush(QColor(30, 110, 240));
        p.drawEllipse(QRectF(QPointF(0, 0), f.size()).adjusted(2, 2, -2, -2));
    } else {
        v->drawRect(p, QRectF(QPointF(0, 0), f.size()));
    }
    p.restore();
}

void MapView::setKeepsDrawingBelow(std::optional<double> z) {
    keepsBelow_ = z;
    below_ = QImage();
    belowKept_ = QRegion();
    upperOnly_ = QRegion();
    requestPaint();
}

void MapView::holdDrawing() {
    held_ = true;
    aheadDone_ = false;
    ahead_ = Ahead();
}

void MapView::releaseDrawing() {
    if (!held_) return;
    held_ = false;
    ahead_ = Ahead();
    belowKept_ = upperOnly_ = QRegion();
    update();
}

void MapView::beginAhead(QPainter& q, QImage& image) const {
    q.begin(&image);
    startLikeWidget(q);
    q.setClipRect(QRectF(0, 0, width(), height()), Qt::ReplaceClip);
}

// The stages draw what paintEvent draws of the whole map, in its order and with
// the painter's state it draws each thing with: the land, the overlays and the
// layers, the views beneath the kept z position (into the kept drawing, as a
// paint keeps it), then a copy of that and the top views over it.
bool MapView::drawAheadPart(std::chrono::nanoseconds budget) {
    // A window that has not painted the map yet is waited for a few turns.
    constexpr int kWaits = 20;
    if (!held_) return true;
    if (!keepsBelow_ || selected_ || !isVisible() ||
        (paintFormat_ == QImage::Format_Invalid && ++ahead_.waits > kWaits)) {
        releaseDrawing();
        return true;
    }
    if (paintFormat_ == QImage::Format_Invalid) return false;
    QElapsedTimer clock;
    clock.start();
    const auto spent = [&] { return std::chrono::nanoseconds(clock.nsecsElapsed()) >= budget; };
    const QSize pixels = (QSizeF(size()) * paintDpr_).toSize();
    if (ahead_.stage == Ahead::Start || ahead_.changes != changes_) {
        ahead_ = Ahead();
        ahead_.changes = changes_;
        ahead_.stage = Ahead::Land;
        if (below_.size() != pixels || below_.format() != paintFormat_ ||
            below_.devicePixelRatio() != paintDpr_) {
            below_ = QImage(pixels, paintFormat_);
            below_.setDevicePixelRatio(paintDpr_);
        }
        belowKept_ = upperOnly_ = QRegion();
    }
    for (;;) {
        switch (ahead_.stage) {
            case Ahead::Start:
            case Ahead::Land: {
                QPainter q;
                beginAhead(q, below_);
                paintLand(q);
                ahead_.stage = Ahead::Overlays;
                break;
            }
            case Ahead::Overlays: {
                QPainter q;
                beginAhead(q, below_);
                while (ahead_.next < overlays_.size()) {
                    const OverlayEntry& e = overlays_[ahead_.next++];
                    if (!e.view) continue;
                    q.save();
                    e.view->draw(q, *this);
                    q.restore();
                    if (spent()) return false;
                }
                ahead_.stage = Ahead::Layers;
                ahead_.next = 0;
                break;
            }
            case Ahead::Layers: {
                QPainter q;
                beginAhead(q, below_);
                for (const auto& layer : layers_) {
                    q.save();
                    layer->paint(q, *this);
                    q.restore();
                }
                placeViews();
                ahead_.order = paintOrder();
                ahead_.stage = Ahead::Lower;
                break;
            }
            case Ahead::Lower:
            case Ahead::Upper: {
                const bool upper = ahead_.stage == Ahead::Upper;
                if (upper && ahead_.image.isNull()) {
                    ahead_.image = below_.copy();
                    ahead_.image.setDevicePixelRatio(paintDpr_);
                }
                QPainter q;
                beginAhead(q, upper ? ahead_.image : below_);
                while (ahead_.next < size_t(ahead_.order.size())) {
                    paintView(q, *ahead_.order[qsizetype(ahead_.next++)],
                              upper ? Part::Upper : Part::Lower, nullptr);
                    if (spent()) return false;
                }
                ahead_.next = 0;
                if (!upper) {
                    ahead_.stage = Ahead::Upper;
                    break;
                }
                q.end();
                // Whole: the kept drawing beneath the top views holds the map now.
                belowKept_ = QRegion(rect());
                held_ = false;
                aheadDone_ = true;
                update();
                return true;
            }
        }
        if (spent()) return false;
    }
}

// A painter on one of the kept images, set up as a painter on the widget starts.
void MapView::startLikeWidget(QPainter& p) const {
    p.setFont(font());
    p.setPen(QPen(palette().brush(foregroundRole()), 1));
    p.setBackground(palette().brush(backgroundRole()));
    p.setLayoutDirection(layoutDirection());
}

void MapView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // What lies outside the region Qt paints again keeps its pixels: only what
    // draws into the region is drawn.
    const QRegion& region = e->region();
    QPaintDevice* device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    const bool toImage = device && device->devType() == QInternal::Image;
    if (toImage) {
        paintFormat_ = static_cast<const QImage*>(device)->format();
        paintDpr_ = static_cast<const QImage*>(device)->devicePixelRatio();
    }
    if (held_) {
        // The drawing is being made ahead: the land only until it is whole.
        p.save();
        p.setClipRect(QRectF(0, 0, width(), height()), Qt::IntersectClip);
        paintLand(p);
        p.restore();
        return;
    }
    if (aheadDone_) {
        // The drawing made ahead, once, while nothing changed since it began.
        aheadDone_ = false;
        const QImage ahead = std::move(ahead_.image);
        const bool current = ahead_.changes == changes_;
        ahead_ = Ahead();
        if (current && toImage && keepsBelow_ && !selected_ &&
            ahead.size() == (QSizeF(size()) * paintDpr_).toSize() &&
            ahead.format() == paintFormat_ && ahead.devicePixelRatio() == paintDpr_) {
            p.drawImage(QPointF(0, 0), ahead);
            upperOnly_ = QRegion();
            return;
        }
        belowKept_ = QRegion();
    }
    // A callout stays inside the map and a layer draws what it likes: neither
    // moves with a pan.
    if (keepsFrame_ && !keepsBelow_ && !selected_ && layers_.isEmpty() && device &&
        device->devType() == QInternal::Image) {
        paintKept(p, *static_cast<const QImage*>(device), region);
        return;
    }
    if (!keepsBelow_ || selected_ || !device || device->devType() != QInternal::Image) {
        upperOnly_ = QRegion();
        paintArea(p, &region, Part::All);
        return;
    }
    // The drawing beneath the top views is drawn into the kept image, in the
    // device's format and ratio, then copied (a map's drawing covers it whole);
    // where only top views changed since, the kept pixels stand.
    const auto* target = static_cast<const QImage*>(device);
    const qreal dpr = target->devicePixelRatio();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (below_.size() != pixels || below_.format() != target->format() ||
        below_.devicePixelRatio() != dpr) {
        below_ = QImage(pixels, target->format());
        below_.setDevicePixelRatio(dpr);
        belowKept_ = QRegion();
    }
    const bool kept =
        !upperOnly_.isEmpty() && (region - upperOnly_).isEmpty() && (region - belowKept_).isEmpty();
    upperOnly_ = QRegion();
    if (!kept) {
        QPainter below(&below_);
        startLikeWidget(below);
        below.setClipRegion(region);
        paintArea(below, &region, Part::Lower);
        belowKept_ += region;
    }
    p.drawImage(QPointF(0, 0), below_);
    paintArea(p, &region, Part::Upper);
}

namespace {
// Moves an image's pixels by (dx, dy); what comes into view keeps what it held.
void movePixels(QImage& image, int dx, int dy) {
    const int w = image.width(), h = image.height();
    if (std::abs(dx) >= w || std::abs(dy) >= h) return;
    const int bytes = image.depth() / 8;
    const qsizetype line = image.bytesPerLine();
    uchar* bits = image.bits();
    const size_t run = size_t(w - std::abs(dx)) * size_t(bytes);
    const qsizetype from = qsizetype(std::max(-dx, 0)) * bytes,
                    to = qsizetype(std::max(dx, 0)) * bytes;
    auto move = [&](int y) {
        std::memmove(bits + (y + dy) * line + to, bits + y * line + from, run);
    };
    if (dy > 0)
        for (int y = h - 1 - dy; y >= 0; --y) move(y);
    else
        for (int y = -dy; y < h; ++y) move(y);
}
}  // namespace

std::optional<QPoint> MapView::keptShift(qreal dpr) const {
    if (cam_.scale != frameCam_.scale) return std::nullopt;
    const double dx = (frameCam_.cx - cam_.cx) * cam_.scale,
                 dy = (frameCam_.cy - cam_.cy) * cam_.scale;
    const double x = std::round(dx), y = std::round(dy);
    // Whole points, as far as the arithmetic of the map's points tells them apart.
    constexpr double kWhole = 1e-6;
    if (std::abs(dx - x) > kWhole || std::abs(dy - y) > kWhole) return std::nullopt;
    if (std::abs(x * dpr - std::round(x * dpr)) > kWhole ||
        std::abs(y * dpr - std::round(y * dpr)) > kWhole)
        return std::nullopt;
    // The land's tiles sit at rounded points: they must move the same way.
    if (landOrigin(cam_) - landOrigin(frameCam_) != QPointF(x, y)) return std::nullopt;
    return QPoint(int(x), int(y));
}

// What lies well inside the map both before and after a move is drawn at the same
// pixels at both places. What reaches beyond is not: a line is cut at the map's
// edge and the painter rounds points outside the image another way. (Views are
// not kept at all: the painter draws an ellipse at another place with other
// pixels.)
std::optional<QRegion> MapView::areaBeyond(const QRect& inner) {
    QRegion area;
    for (const auto& e : overlays_) {
        if (!e.view) continue;
        const std::optional<QRegion> beyond = e.view->areaBeyond(*this, inner);
        if (!beyond) return std::nullopt;
        area += *beyond;
    }
    return area;
}

void MapView::forgetKept(const QRegion& area) {
    if (frameKept_.isEmpty() || area.isEmpty()) return;
    // The kept drawing is of the kept camera; the area of the camera now.
    if (const std::optional<QPoint> shift = keptShift(1))
        frameKept_ -= area.translated(-*shift);
    else
        frameKept_ = QRegion();
}

void MapView::paintKept(QPainter& p, const QImage& target, const QRegion& region) {
    const qreal dpr = target.devicePixelRatio();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (frame_.size() != pixels || frame_.format() != target.format() ||
        frame_.devicePixelRatio() != dpr) {
        frame_ = QImage(pixels, target.format());
        frame_.setDevicePixelRatio(dpr);
        frameKept_ = QRegion();
    }
    // What Qt asks for is drawn again, unless the map moved: then only what came
    // into view.
    QRegion draw = region;
    if (!frameKept_.isEmpty()) {
        const std::optional<QPoint> shift = keptShift(dpr);
        if (!shift) {
            frameKept_ = QRegion();
        } else if (!shift->isNull()) {
            const std::optional<QRegion> edges = areaBeyond(rect() & rect().translated(*shift));
            if (!edges) {
                frameKept_ = QRegion();
            } else {
                movePixels(frame_, int(std::lround(shift->x() * dpr)),
                           int(std::lround(shift->y() * dpr)));
                frameKept_ = (frameKept_.translated(*shift) & rect()) - *edges;
                draw = QRegion();
                if (!frameKept_.isEmpty()) ++gFramesMoved;
            }
        }
    }
    frameCam_ = cam_;
    draw += QRegion(rect()) - frameKept_;
    if (!draw.isEmpty()) {
        QPainter f(&frame_);
        startLikeWidget(f);
        f.setClipRegion(draw);
        paintArea(f, &draw, Part::Ground, true);
        frameKept_ += draw;
    }
    p.drawImage(QPointF(0, 0), frame_);
    paintArea(p, &region, Part::Views);
}

// ---- interaction --------------------------------------------------------------------

AnnotationView* MapView::annotationViewAt(const QPointF& pt) const {
    const_cast<MapView*>(this)->placeViews();
    const QList<Entry*> order = paintOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        AnnotationView* v = (*it)->view.get();
        if (v->isHidden() || !v->isEnabled() || v->size().isEmpty()) continue;
        if (v->frame().contains(pt)) return v;
    }
    return nullptr;
}

void MapView::tap(const QPointF& pt) {
    if (calloutAccessoryFrame().contains(pt)) {
        if (delegate_) delegate_->calloutAccessoryControlTapped(*this, selected_->view.get());
        return;
    }
    if (calloutFrame().contains(pt)) return;
    if (AnnotationView* v = annotationViewAt(pt)) {
        selectAnnotation(v->annotation());
        return;
    }
    if (selected_) deselectAnnotation(selected_->annotation);
    const auto layers = layers_;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if ((*it)->tapped(*this, pt)) return;
}

void MapView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressed_ = true;
    panning_ = false;
    pressPos_ = lastPos_ = e->position();
}

void MapView::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_ || !scrollEnabled_) return;
    const QPointF pos = e->position();
    if (!panning_) {
        if (QLineF(pos, pressPos_).length() < kDragThreshold) return;
        panning_ = true;
        if (anim_) anim_->stop();
        if (delegate_) delegate_->regionWillChange(*this, false);
    }
    Camera c = cam_;
    c.cx -= (pos.x() - lastPos_.x()) / cam_.scale;
    c.cy -= (pos.y() - lastPos_.y()) / cam_.scale;
    lastPos_ = pos;
    applyCamera(c);
}

void MapView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(e);
    pressed_ = false;
    if (panning_) {
        panning_ = false;
        if (delegate_) delegate_->regionDidChange(*this, false);
        return;
    }
    tap(e->position());
}

void MapView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!zoomEnabled_ || e->button() != Qt::LeftButton) return;
    // Zoom in about the clicked point.
    const QPointF pt = e->position();
    const QPointF u = toUnit(pt);
    Camera c = cam_;
    c.scale *= 2;
    c.cx = u.x() - (pt.x() - width() / 2.0) / c.scale;
    c.cy = u.y() - (pt.y() - height() / 2.0) / c.scale;
    moveTo(clamp(c), true);
}

void MapView::wheelEvent(QWheelEvent* e) {
    if (!zoomEnabled_) return;
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const QPointF pt = e->position();
    const QPointF u = toUnit(pt);
    Camera c = cam_;
    c.scale *= std::pow(1.5, steps);
    c.cx = u.x() - (pt.x() - width() / 2.0) / c.scale;
    c.cy = u.y() - (pt.y() - height() / 2.0) / c.scale;
    moveTo(clamp(c), false);
    e->accept();
}

}  // namespace jl::map
