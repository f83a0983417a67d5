/*
 * Floats a Copy button over the window of a target view and wraps the clipboard's text. A target
 * rectangle and view must be set before showing, else the show request does nothing. Showing
 * creates the button and starts an application-wide event filter; hiding, through Copy or a press
 * elsewhere, drops both.
 */
#include "editmenu.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "platform/foundation/strings.h"

namespace jl::ui {

// Allocated once and not deleted, so no destructor runs during exit, when the application object
// may be gone.
MenuController& MenuController::shared() {
    static MenuController* m = new MenuController;
    return *m;
}

void MenuController::setTargetRect(const QRect& rect, QWidget* view) {
    rect_ = rect;
    view_ = view;
    if (bubble_) place();
}

void MenuController::setMenuVisible(bool visible, bool) {
    if (!visible) {
        if (bubble_) {
            qApp->removeEventFilter(this);
            // Deferred because a click on the button itself leads here, and it must outlive its
            // own signal.
            bubble_->deleteLater();
            bubble_ = nullptr;
        }
        return;
    }
    if (!view_ || !view_->window()) return;
    if (!bubble_) {
        auto* b = new QPushButton(tr_(QStringLiteral("Copy")), view_->window());
        b->setObjectName(QStringLiteral("editMenuCopy"));
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { background: rgba(20, 20, 20, 230); color: white; border: 1px solid "
            "rgba(255, 255, 255, 90); border-radius: 7px; padding: 6px 14px; font-weight: bold; "
            "font-size: 13px; } QPushButton:pressed { background: rgb(40, 90, 200); }"));
        connect(b, &QPushButton::clicked, this, [this] { pressCopy(); });
        bubble_ = b;
        qApp->installEventFilter(this);
    }
    place();
    bubble_->show();
    bubble_->raise();
}

bool MenuController::isMenuVisible() const { return bubble_ && bubble_->isVisible(); }

void MenuController::pressCopy() {
    // Copied first, so the action may set another one while it runs.
    const auto copy = copy_;
    setMenuVisible(false);
    if (copy) copy();
}

void MenuController::place() {
    if (!bubble_ || !view_) return;
    bubble_->adjustSize();
    QWidget* w = bubble_->parentWidget();
    const QRect r(view_->mapTo(w, rect_.topLeft()), rect_.size());
    const QSize s = bubble_->size();
    // Above the rectangle when there is room, else below it; always inside the window.
    int y = r.top() - s.height() - 4;
    // With the rectangle's top at 20 and a bubble 30 high, y is -14, so it goes below.
    if (y < 0) y = r.bottom() + 4;
    const int x =
        std::clamp(r.center().x() - s.width() / 2, 0, std::max(0, w->width() - s.width()));
    bubble_->move(x, std::clamp(y, 0, std::max(0, w->height() - s.height())));
}

bool MenuController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && bubble_) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Objects that aren't widgets, such as the native window that gets the press first, are
        // ignored; otherwise pressing Copy would hide the bubble before its click.
        if (w && w != bubble_ && !bubble_->isAncestorOf(w)) setMenuVisible(false);
    }
    return QObject::eventFilter(watched, event);
}

void setPasteboardString(const QString& text) { QGuiApplication::clipboard()->setText(text); }

QString pasteboardString() { return QGuiApplication::clipboard()->text(); }

}  // namespace jl::ui
