/*
 * Runs a multi-line text entry on QPlainTextEdit and reports its editing to the window and a
 * delegate. firstResponder_ holds the editing state apart from Qt's focus, so it can be set before
 * the view is shown and survives focus lost to a popup or another window. The delegate hears of a
 * beginning only through focusInEvent, but of an end through either focusOutEvent or
 * resignFirstResponder.
 */
#include "textview.h"

#include <QFocusEvent>
#include <QPalette>

#include "view.h"
#include "window.h"

namespace jl::ui {

TextView::TextView(QWidget* parent) : QPlainTextEdit(parent) { init(); }

TextView::TextView(const QRect& frame, QWidget* parent) : QPlainTextEdit(parent) {
    init();
    setGeometry(frame);
}

void TextView::init() {
    setFrameShape(QFrame::NoFrame);
    setFont(systemFont(17));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    applyPalette();
    // The signal follows the document, so the delegate also hears of text set by code, not just of
    // typing.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (delegate_) delegate_->textViewDidChange(this);
    });
}

void TextView::setFontSize(double points, bool bold) { setFont(systemFont(points, bold)); }

void TextView::setTextColor(const QColor& c) {
    textColor_ = c;
    applyPalette();
}

void TextView::setBackgroundColor(const QColor& c) {
    background_ = c;
    applyPalette();
}

// Starts from the current palette to keep its other roles. The viewport fills its background only
// when the colour has some alpha; at alpha 0 whatever lies behind stays visible.
void TextView::applyPalette() {
    QPalette p = palette();
    p.setColor(QPalette::Text, textColor_);
    p.setColor(QPalette::Base, background_);
    setPalette(p);
    viewport()->setAutoFillBackground(background_.alpha() > 0);
    setAutoFillBackground(false);
}

bool TextView::becomeFirstResponder() {
    firstResponder_ = true;
    setFocus(Qt::OtherFocusReason);
    tellWindow(true);
    return true;
}

bool TextView::resignFirstResponder() {
    // The flag is saved and cleared before the focus goes, so focusOutEvent finds it false and
    // stays silent; the end is then reported once, from here. A call while not editing reports
    // nothing.
    const bool was = firstResponder_;
    firstResponder_ = false;
    if (hasFocus()) clearFocus();
    if (was) tellWindow(false);
    if (was && delegate_) delegate_->textViewDidEndEditing(this);
    return true;
}

bool TextView::isFirstResponder() const { return firstResponder_ || hasFocus(); }

void TextView::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    firstResponder_ = true;
    tellWindow(true);
    if (delegate_) delegate_->textViewDidBeginEditing(this);
}

void TextView::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    // Only a move of focus within the window ends editing; a popup or another window leaves the
    // flag set.
    if (firstResponder_ && e->reason() != Qt::ActiveWindowFocusReason &&
        e->reason() != Qt::PopupFocusReason) {
        firstResponder_ = false;
        tellWindow(false);
        if (delegate_) delegate_->textViewDidEndEditing(this);
    }
}

void TextView::tellWindow(bool editing) {
    if (auto* w = qobject_cast<Window*>(window())) w->textEntryEditingChanged(this, editing);
}

void TextView::showEvent(QShowEvent* e) {
    QPlainTextEdit::showEvent(e);
    // A screen that starts editing while it is being made (before it is in the
    // window) gets the keyboard focus and the keyboard once it is shown.
    if (firstResponder_ && isVisible()) {
        if (!hasFocus()) setFocus(Qt::OtherFocusReason);
        tellWindow(true);
    }
}

}  // namespace jl::ui
