/*
 * Runs a one-line text entry in which a delegate and a keyboard kind may refuse each edit, on top
 * of QLineEdit. Qt passes a changed text to EditValidator, which compares it with accepted_ and
 * asks acceptsEdit about the difference; a text that goes through comes back as textChanged, which
 * renews accepted_ for the next comparison. Editing is tracked in editing_ apart from Qt's focus,
 * since it can begin without a focus event and outlast the loss of focus to a popup or another
 * window. Whichever path flips editing_ first also updates the clear button, the window and the
 * delegate, so the others find it changed and stay quiet.
 */
#include "textfield.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QValidator>

#include "window.h"

namespace jl::ui {

namespace {

// Turns every proposed text into the edit it makes against the last accepted
// text and lets the field judge it.
class EditValidator : public QValidator {
public:
    // The field is the parent, which deletes the validator, and also the judge it calls. The
    // pointer leads to the field's own string, so each check sees its current value.
    EditValidator(TextField* field, const QString* accepted)
        : QValidator(field), field_(field), accepted_(accepted) {}
    State validate(QString& input, int&) const override {
        const QString& old = *accepted_;
        // Qt also validates the unchanged text, for instance before it emits returnPressed. It
        // must pass here without asking the delegate about an edit that is none.
        if (input == old) return Acceptable;
        int prefix = 0;
        const int maxPrefix = std::min(old.size(), input.size());
        while (prefix < maxPrefix && old[prefix] == input[prefix]) ++prefix;
        // The suffix may not run into the prefix. From "11" to "111" the prefix is 2 and the
        // suffix stays 0, giving location 2, length 0 and replacement "1"; without the bounds the
        // suffix would be 2 and the length -2.
        int suffix = 0;
        while (suffix < old.size() - prefix && suffix < input.size() - prefix &&
               old[old.size() - 1 - suffix] == input[input.size() - 1 - suffix])
            ++suffix;
        // Typing 9 into the middle of "1234" gives "12934": prefix 2, suffix 2, so length 0 and
        // replacement "9". Deleting the 3 gives prefix 2, suffix 1, length 1 and an empty
        // replacement.
        const int length = int(old.size()) - prefix - suffix;
        const QString replacement = input.mid(prefix, input.size() - prefix - suffix);
        return field_->acceptsEdit(prefix, length, replacement) ? Acceptable : Invalid;
    }

private:
    TextField* field_;
    const QString* accepted_;
};

bool allowedByKeyboard(KeyboardType k, const QString& replacement, const QString& result) {
    // An empty replacement passes, so the character test never blocks a deletion.
    auto only = [&](auto pred) {
        for (QChar c : replacement)
            if (!pred(c)) return false;
        return true;
    };
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    switch (k) {
        case KeyboardType::NumberPad:
            return only(digit);
        case KeyboardType::PhonePad:
            return only([&](QChar c) { return digit(c) || c == u'+' || c == u'*' || c == u'#'; });
        // The point is counted in the whole resulting text, because the replacement alone can't
        // show one already there: adding "." to "1.5" gives two and is refused, while replacing
        // that point by another leaves one and passes.
        case KeyboardType::DecimalPad:
            return only([&](QChar c) { return digit(c) || c == u'.'; }) && result.count(u'.') <= 1;
        default:
            return true;
    }
}

}  // namespace

TextField::TextField(QWidget* parent) : QLineEdit(parent) { init(); }

TextField::TextField(const QRect& frame, QWidget* parent) : QLineEdit(parent) {
    init();
    setGeometry(frame);
}

void TextField::init() {
    setFrame(false);
    setFont(systemFont(baseSize_));
    setValidator(new EditValidator(this, &accepted_));
    // accepted_ must follow every change of the text, whether typed or set by code, or the next
    // edit would be measured against a stale text.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        accepted_ = t;
        fitFont();
    });
    // Only a delegate that answers false counts as having taken the key. The result is left in
    // returnTaken_ for keyPressEvent, which is still running when this signal arrives.
    connect(this, &QLineEdit::returnPressed, this,
            [this] { returnTaken_ = delegate_ && !delegate_->textFieldShouldReturn(this); });
    setBorderStyle(BorderStyle::None);
}

// Builds the text as it would be after the edit without storing it. The keyboard kind is judged
// first, so the delegate is asked only about edits that pass it.
bool TextField::acceptsEdit(int location, int length, const QString& replacement) {
    QString result = accepted_;
    result.replace(location, length, replacement);
    if (!allowedByKeyboard(keyboard_, replacement, result)) return false;
    if (delegate_ &&
        !delegate_->textFieldShouldChangeCharacters(this, location, length, replacement))
        return false;
    return true;
}

void TextField::setClearButtonMode(ClearButtonMode m) {
    clearMode_ = m;
    updateClearButton();
}

// Depends on both clearMode_ and editing_, so it has to run again after either of them changes.
void TextField::updateClearButton() {
    const bool on = clearMode_ == ClearButtonMode::Always ||
                    (clearMode_ == ClearButtonMode::WhileEditing && editing_) ||
                    (clearMode_ == ClearButtonMode::UnlessEditing && !editing_);
    setClearButtonEnabled(on);
}

void TextField::setBorderStyle(BorderStyle b) {
    border_ = b;
    QString css;
    switch (b) {
        case BorderStyle::None:
            css = QStringLiteral("border: none;");
            break;
        case BorderStyle::Line:
            css = QStringLiteral("border: 1px solid black;");
            break;
        case BorderStyle::Bezel:
            css = QStringLiteral("border: 2px inset gray;");
            break;
        case BorderStyle::RoundedRect:
            css = QStringLiteral("border: 1px solid #999; border-radius: 6px; padding: 0 4px;");
            break;
    }
    // A background with alpha 0 counts as not set: the rounded style then turns white and the
    // others let what is behind show through. The sheet is rebuilt whole each time, which is why
    // the colour setters come back here with the stored border.
    const QString bg = background_.alpha() > 0
                           ? background_.name(QColor::HexArgb)
                           : (b == BorderStyle::RoundedRect ? QStringLiteral("white")
                                                            : QStringLiteral("transparent"));
    setStyleSheet(QStringLiteral("QLineEdit { %1 background: %2; color: %3; }")
                      .arg(css, bg, textColor_.name(QColor::HexArgb)));
}

void TextField::setTextColor(const QColor& c) {
    textColor_ = c;
    setBorderStyle(border_);
}

void TextField::setBackgroundColor(const QColor& c) {
    background_ = c;
    setBorderStyle(border_);
}

void TextField::setFontSize(double points, bool bold) {
    baseSize_ = points;
    bold_ = bold;
    setFont(systemFont(points, bold));
    fitFont();
}

void TextField::setTextAlignment(TextAlignment a) {
    Qt::Alignment h = a == TextAlignment::Left     ? Qt::AlignLeft
                      : a == TextAlignment::Center ? Qt::AlignHCenter
                                                   : Qt::AlignRight;
    setAlignment(h | Qt::AlignVCenter);
}

void TextField::setAdjustsFontSizeToFitWidth(bool on, double minimumSize) {
    shrink_ = on;
    minimumSize_ = minimumSize;
    fitFont();
}

// Starts from baseSize_ each time rather than from the current font, so the text grows back when
// it gets shorter or the field wider. With base 17 and minimum 8 it takes at most 18 half-point
// steps. A field 200 wide with the clear button leaves 170 for the text.
void TextField::fitFont() {
    if (!shrink_ || width() <= 0) return;
    double size = baseSize_;
    QFont f = systemFont(size, bold_);
    const int room = width() - 10 - (isClearButtonEnabled() ? 20 : 0);
    while (size > minimumSize_ && QFontMetrics(f).horizontalAdvance(text()) > room) {
        size -= 0.5;
        f = systemFont(size, bold_);
    }
    // Setting the font only when it differs spares a needless font change on each keystroke.
    if (f != font()) setFont(f);
}

void TextField::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    fitFont();
}

bool TextField::becomeFirstResponder() {
    if (window()->isVisible()) activateWindow();
    setFocus(Qt::OtherFocusReason);
    // If setFocus delivered its event at once, focusInEvent has already set editing_ and told
    // everyone, and this block is skipped.
    if (!editing_) {
        // Without an active window Qt delivers no focus event; editing starts anyway.
        editing_ = true;
        updateClearButton();
        tellWindow(true);
        if (delegate_) delegate_->textFieldDidBeginEditing(this);
    }
    return true;
}

bool TextField::resignFirstResponder() {
    if (hasFocus()) clearFocus();
    // Clearing the focus normally ends editing through focusOutEvent. This block serves a field
    // that was editing without having the focus.
    if (editing_) {
        editing_ = false;
        updateClearButton();
        tellWindow(false);
        QPointer<TextField> self(this);
        if (delegate_) delegate_->textFieldDidEndEditing(this);
        if (!self) return true;
    }
    return true;
}

bool TextField::isFirstResponder() const { return editing_; }

void TextField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Focus coming back from a popup or another window finds editing_ still set, so the delegate
    // hears of no second beginning.
    if (editing_) return;
    editing_ = true;
    updateClearButton();
    tellWindow(true);
    if (delegate_) delegate_->textFieldDidBeginEditing(this);
}

void TextField::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // A popup (the context menu) taking the focus is not the end of editing.
    if (e->reason() == Qt::PopupFocusReason || !editing_) return;
    // Another window (an alert box, a different application) taking the focus
    // leaves the field editing, as does the keyboard panel.
    if (e->reason() == Qt::ActiveWindowFocusReason) return;
    editing_ = false;
    updateClearButton();
    tellWindow(false);
    if (delegate_) delegate_->textFieldDidEndEditing(this);
}

void TextField::tellWindow(bool editing) {
    // While the field's top-level widget is not a Window the cast gives null and nobody is told;
    // showEvent repeats the message later.
    if (auto* w = qobject_cast<Window*>(window())) w->textFieldEditingChanged(this, editing);
}

void TextField::showEvent(QShowEvent* e) {
    QLineEdit::showEvent(e);
    // A screen that starts editing while it is being made (before it is in the
    // window) gets the keyboard focus and the keyboard once it is shown.
    if (editing_ && isVisible()) {
        if (!hasFocus()) setFocus(Qt::OtherFocusReason);
        // Needed even after setFocus, because focusInEvent returns early when editing_ is already
        // set.
        tellWindow(true);
    }
}

void TextField::keyPressEvent(QKeyEvent* e) {
    const bool isReturn = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Cleared before the base handler, which emits returnPressed during the call and so may set it
    // again; otherwise an earlier Return could decide this one.
    returnTaken_ = false;
    QLineEdit::keyPressEvent(e);
    // Return goes on to the screen (its confirming action) unless the delegate
    // took it.
    if (isReturn) {
        if (returnTaken_)
            e->accept();
        else
            e->ignore();
    }
}

}  // namespace jl::ui
