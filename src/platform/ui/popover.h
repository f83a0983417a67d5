#pragma once
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include "viewcontroller.h"

class QPainter;

namespace jl::ui {

class PopoverController;

// Arrow directions of a popover (an or-ed set when a screen allows several).
enum PopoverArrowDirection : int {
    PopoverArrowDirectionUp = 1,
    PopoverArrowDirectionDown = 2,
    PopoverArrowDirectionLeft = 4,
    PopoverArrowDirectionRight = 8,
    PopoverArrowDirectionAny = 15,
};

// Draws a popover's frame of `size` (the rounded panel united with its arrow at
// `arrowAt` along the arrow's edge, filled with the frame's gradient and outlined)
// where `region` lies, within the painter's clip. Each rectangle of the region is
// drawn on its own, clipped to it: the same pixels as the frame drawn once with
// the region as its clip (the rectangles do not overlap, and each pixel gets the
// fill and then the outline), while a clip of one rectangle takes the painter's
// fast paths (a panel's paint region is a ring of four rectangles around its
// opaque content).
void paintPopoverFrame(QPainter& p, const QSize& size, PopoverArrowDirection arrow, int arrowAt,
                       const QRegion& region);

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    // The user closed the popover (a tap outside it, or Escape); not called when
    // the screen that owns it dismisses it.
    virtual void popoverControllerDidDismissPopover(PopoverController*) {}
};

// A tablet popover: a framed panel over the window that shows one screen at a
// given content size, pointing with its arrow at a rectangle of a view or at a bar
// item. A tap anywhere outside the panel closes it.
class PopoverController : public QObject {
    Q_OBJECT
public:
    explicit PopoverController(ViewController* content, QObject* parent = nullptr);
    ~PopoverController() override;

    ViewController* contentViewController() const { return content_; }
    void setDelegate(PopoverControllerDelegate* d) { delegate_ = d; }
    PopoverControllerDelegate* delegate() const { return delegate_; }

    QSize popoverContentSize() const { return contentSize_; }
    void setPopoverContentSize(const QSize& size, bool animated = false);

    // Shows the popover (or moves it, when it shows) next to `rect` of `view`.
    void presentPopoverFromRect(const QRect& rect, QWidget* view, int arrowDirections,
                                bool animated);
    // Shows it next to the view that shows a bar item (on a toolbar or a bar).
    void presentPopoverFromBarButtonItem(BarButtonItem* item, int arrowDirections, bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const;
    // What a tap outside does: closes the popover and tells the delegate (the
    // window's Escape key does this too).
    void dismissAsUser();

    // What a user sees (tests read these): the panel in window coordinates, the
    // direction the arrow points, and the anchor rectangle in window coordinates.
    QWidget* panel() const { return panel_; }
    QRect panelFrame() const;
    PopoverArrowDirection arrowDirection() const { return arrow_; }
    QRect anchorRect() const { return anchor_; }

    // The popovers on screen, oldest first.
    static QList<PopoverController*> visiblePopovers();

    // Lets the popover a screen holds in `slot` go: the slot is emptied first, the
    // popover tells its delegate nothing more, is dismissed at once (unless
    // `dismiss` is false: the user closed it already) and is deleted later.
    static void release(QPointer<PopoverController>& slot, bool dismiss = true);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QRect anchorInWindow() const;

    QPointer<ViewController> content_;
    PopoverControllerDelegate* delegate_ = nullptr;
    QSize contentSize_{320, 480};
    QPointer<QWidget> window_;
    QPointer<QWidget> catcher_;  // the window-wide layer that takes the taps outside
    QPointer<QWidget> panel_;
    QPointer<QWidget> anchorView_;
    QRect anchorLocal_;
    QPointer<BarButtonItem> anchorItem_;
    int allowed_ = PopoverArrowDirectionAny;
    PopoverArrowDirection arrow_ = PopoverArrowDirectionUp;
    QRect anchor_;
};

}  // namespace jl::ui
