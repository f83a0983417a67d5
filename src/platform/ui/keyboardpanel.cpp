/*
 * Lays out, paints and works an on-screen keyboard made of rectangles instead of child widgets.
 * layoutKeys() turns the page, the shift state, the panel's size and the field's settings into a
 * list of keys. Painting, hit-testing and keyRect() read that list, so a change to one of those
 * inputs needs a new layout. A mouse press remembers an index into the list; the release over the
 * same key acts on it, sending made key events straight to the target.
 */
#include "keyboardpanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "textfield.h"
#include "view.h"

namespace jl::ui {

namespace {
// A row and the key in it: the difference, 12, is kept as the gap between rows when layoutKeys()
// makes the rows taller.
constexpr int kRowHeight = 54;
constexpr int kKeyHeight = 42;
const QString kBackspaceLabel = QStringLiteral("\u232B");
const QString kShiftLabel = QStringLiteral("\u21E7");
}  // namespace

KeyboardPanel::KeyboardPanel(QWidget* parent) : QWidget(parent) {
    // A click on a key must leave the focus with the entry being typed into.
    setFocusPolicy(Qt::NoFocus);
    // Its ground fills it whole: nothing under the keyboard shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    layoutKeys();
}

// Null both without a target and when the target is not a TextField, so callers test it and fall
// back to a default.
TextField* KeyboardPanel::field() const { return qobject_cast<TextField*>(target_.data()); }

// Starts afresh for the new entry: neither the shift nor the page chosen for the one before
// carries over. An entry that is not a TextField gets the letters.
void KeyboardPanel::setTarget(QWidget* entry) {
    target_ = entry;
    shift_ = false;
    page_ = Page::Letters;
    if (TextField* field = this->field()) {
        const KeyboardType k = field->keyboardType();
        // The three pads share one page; layoutKeys() tells them apart by the key at the bottom
        // left.
        page_ = (k == KeyboardType::NumberPad || k == KeyboardType::PhonePad ||
                 k == KeyboardType::DecimalPad)
                    ? Page::NumberPad
                : k == KeyboardType::NumbersAndPunctuation ? Page::Digits
                                                           : Page::Letters;
    }
    // Needed even when the page stays the same, as the return key's title and the pad's extra key
    // come from the field.
    layoutKeys();
    update();
}

// Without a field this takes the Default path, giving the plain title.
QString KeyboardPanel::returnTitle() const {
    switch (field() ? field()->returnKeyType() : ReturnKeyType::Default) {
        case ReturnKeyType::Go:
            return QStringLiteral("Go");
        case ReturnKeyType::Next:
            return QStringLiteral("Next");
        case ReturnKeyType::Search:
            return QStringLiteral("Search");
        case ReturnKeyType::Send:
            return QStringLiteral("Send");
        case ReturnKeyType::Done:
            return QStringLiteral("Done");
        case ReturnKeyType::Default:
            break;
    }
    return QStringLiteral("return");
}

void KeyboardPanel::resizeEvent(QResizeEvent*) { layoutKeys(); }

void KeyboardPanel::layoutKeys() {
    keys_.clear();
    // A panel narrower than 320 is laid out as if it were 320 wide, which keeps the key widths
    // below positive.
    const int w = std::max(width(), 320);
    using K = Key::Kind;
    // Four rows of keys, 12 points apart, from 8 points below the top edge; a
    // taller panel (the tablet's) has taller rows.
    const int rowHeight = std::max(kRowHeight, (height() - 8) / 4);
    // At a height of 352 a row is (352 - 8) / 4 = 86 and a key 86 - 12 = 74. At 216 the quotient
    // is 52, so 54 holds and the last row ends at 8 + 3 * 54 + 42 = 212.
    const int keyHeight = rowHeight - (kRowHeight - kKeyHeight);
    auto rowTop = [rowHeight](int row) { return 8 + row * rowHeight; };

    if (page_ == Page::NumberPad) {
        // Three columns of four rows, edge to edge, as the phone's number pad.
        const QStringList labels = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                    QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};
        const int cw = w / 3, rh = height() > 0 ? height() / 4 : kRowHeight;
        for (int i = 0; i < 9; ++i)
            keys_.append({K::Text, labels[i], QRect((i % 3) * cw, (i / 3) * rh, cw, rh)});
        QString extra;
        const KeyboardType kind = field() ? field()->keyboardType() : KeyboardType::NumberPad;
        if (kind == KeyboardType::DecimalPad) extra = QStringLiteral(".");
        if (kind == KeyboardType::PhonePad) extra = QStringLiteral("+");
        // A plain number pad keeps a blank key here, so the grid is painted without a hole;
        // mousePressEvent() passes over it.
        keys_.append({extra.isEmpty() ? K::Blank : K::Text, extra, QRect(0, 3 * rh, cw, rh)});
        keys_.append({K::Text, QStringLiteral("0"), QRect(cw, 3 * rh, cw, rh)});
        // Takes what the division by three leaves over: at a width of 320, 320 - 2 * 106 = 108.
        keys_.append({K::Backspace, kBackspaceLabel, QRect(2 * cw, 3 * rh, w - 2 * cw, rh)});
        return;
    }

    // At a width of 320 the pitch is 32 and a key 26 wide, with 3 points free on either side.
    const int pitch = w / 10, kw = pitch - 6;
    auto row = [&](const QString& chars, int r, int indent) {
        for (int i = 0; i < chars.size(); ++i) {
            QString c = chars.mid(i, 1);
            // The label is also the text press() sends, so a capital is typed by relabelling the
            // key, with no shift modifier in the event.
            if (shift_ && page_ == Page::Letters) c = c.toUpper();
            keys_.append({K::Text, c, QRect(indent + 3 + i * pitch, rowTop(r), kw, keyHeight)});
        }
    };
    if (page_ == Page::Letters) {
        row(QStringLiteral("qwertyuiop"), 0, 0);
        row(QStringLiteral("asdfghjkl"), 1, pitch / 2);
        // Indented by one and a half keys to clear the keys at both ends: at 320 the letters run
        // from 51 to 269, between shift (3 to 45) and backspace (275 to 317).
        row(QStringLiteral("zxcvbnm"), 2, 3 * pitch / 2);
        keys_.append({K::Shift, kShiftLabel, QRect(3, rowTop(2), 42, keyHeight)});
    } else {
        row(QStringLiteral("1234567890"), 0, 0);
        row(QStringLiteral("-/:;()$&@"), 1, pitch / 2);
        row(QStringLiteral(".,?!'\"#"), 2, 3 * pitch / 2);
    }
    keys_.append({K::Backspace, kBackspaceLabel, QRect(w - 45, rowTop(2), 42, keyHeight)});
    const int bottom = rowTop(3);
    keys_.append({K::PageSwitch,
                  page_ == Page::Letters ? QStringLiteral(".?123") : QStringLiteral("ABC"),
                  QRect(3, bottom, 76, keyHeight)});
    // Fills what the two fixed keys leave, 6 points from either: at 320 it runs from 85 to 232,
    // and the return key starts at 238.
    keys_.append({K::Space, QStringLiteral("space"), QRect(85, bottom, w - 85 - 88, keyHeight)});
    keys_.append({K::Return, returnTitle(), QRect(w - 82, bottom, 79, keyHeight)});
}

// Compares labels exactly, so with shift on a letter is found by its capital.
QRect KeyboardPanel::keyRect(const QString& label) const {
    for (const Key& k : keys_)
        if (k.label == label) return k.rect;
    return {};
}

// Sends a press and a release directly to the target, whatever has the focus. Handling the press
// may destroy the target, which clears the guarded pointer, so it is tested again before the
// release.
void KeyboardPanel::sendKey(int qtKey, const QString& text) {
    if (!target_) return;
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(target_, &press);
    if (!target_) return;
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(target_, &release);
}

void KeyboardPanel::press(const Key& key) {
    switch (key.kind) {
        case Key::Kind::Text: {
            // Shift lasts for one character: once that is sent, the letters go back to lower case.
            const bool wasShift = shift_;
            sendKey(Qt::Key_unknown, key.label);
            if (wasShift) {
                shift_ = false;
                layoutKeys();
            }
            break;
        }
        case Key::Kind::Space:
            sendKey(Qt::Key_Space, QStringLiteral(" "));
            break;
        case Key::Kind::Backspace:
            sendKey(Qt::Key_Backspace, QString());
            break;
        case Key::Kind::Return:
            sendKey(Qt::Key_Return, QStringLiteral("\r"));
            break;
        case Key::Kind::Shift:
            shift_ = !shift_;
            layoutKeys();
            break;
        case Key::Kind::PageSwitch:
            // The number pad has no key of this kind, so the switch is between letters and digits.
            page_ = page_ == Page::Letters ? Page::Digits : Page::Letters;
            shift_ = false;
            layoutKeys();
            break;
        case Key::Kind::Blank:
            break;
    }
    update();
}

void KeyboardPanel::mousePressEvent(QMouseEvent* e) {
    // -1 stands for no key, as after a press in a gap or on a blank key.
    pressed_ = -1;
    for (int i = 0; i < keys_.size(); ++i)
        if (keys_[i].rect.contains(e->position().toPoint()) && keys_[i].kind != Key::Kind::Blank)
            pressed_ = i;
    update();
}

void KeyboardPanel::mouseReleaseEvent(QMouseEvent* e) {
    // Cleared before the key acts, so the repaint shows it released. Letting go outside the
    // pressed key does nothing.
    const int i = pressed_;
    pressed_ = -1;
    if (i >= 0 && i < keys_.size() && keys_[i].rect.contains(e->position().toPoint())) {
        // A copy, because press() may lay the keys out again, which empties the list a reference
        // would point into.
        const Key key = keys_[i];
        press(key);
    }
    update();
}

void KeyboardPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The keyboard's blue-grey ground.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(145, 152, 166));
    g.setColorAt(1, QColor(96, 104, 120));
    p.fillRect(rect(), g);
    p.setPen(QColor(70, 74, 84));
    p.drawLine(0, 0, width(), 0);

    if (page_ == Page::NumberPad) {
        for (int i = 0; i < keys_.size(); ++i) {
            const Key& k = keys_[i];
            // Digits get the light face; the extra key, the blank one and backspace the dark one.
            const bool dark = k.kind != Key::Kind::Text || k.label == QLatin1String("+") ||
                              k.label == QLatin1String(".");
            QLinearGradient kg(0, k.rect.top(), 0, k.rect.bottom());
            const QColor top = i == pressed_ ? QColor(130, 140, 160)
                               : dark        ? QColor(178, 184, 196)
                                             : QColor(252, 252, 252);
            kg.setColorAt(0, top);
            kg.setColorAt(1, top.darker(112));
            p.fillRect(k.rect, kg);
            p.setPen(QColor(110, 116, 128));
            // Half a point inwards puts the one-point line on pixel centres, so antialiasing does
            // not blur it at a ratio of 1.
            p.drawRect(QRectF(k.rect).adjusted(0.5, 0.5, -0.5, -0.5));
            p.setPen(QColor(20, 20, 20));
            p.setFont(systemFont(k.kind == Key::Kind::Text ? 26 : 22, true));
            p.drawText(k.rect, Qt::AlignCenter, k.label);
        }
        return;
    }
    for (int i = 0; i < keys_.size(); ++i) {
        const Key& k = keys_[i];
        const bool grey = k.kind != Key::Kind::Text && k.kind != Key::Kind::Space;
        const bool blueReturn = k.kind == Key::Kind::Return && field() &&
                                field()->returnKeyType() != ReturnKeyType::Default;
        QColor face = grey ? QColor(134, 142, 158) : QColor(250, 250, 250);
        // Later choices override earlier ones: blue for a return key with a title of its own,
        // white for an active shift, and last the darkening of whichever face is pressed.
        if (blueReturn) face = QColor(52, 112, 214);
        if (k.kind == Key::Kind::Shift && shift_) face = QColor(250, 250, 250);
        if (i == pressed_) face = face.darker(125);
        // A soft shadow below each key, then the rounded face.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 44, 52, 150));
        p.drawRoundedRect(QRectF(k.rect).translated(0, 1), 5, 5);
        QLinearGradient kg(0, k.rect.top(), 0, k.rect.bottom());
        kg.setColorAt(0, face.lighter(104));
        kg.setColorAt(1, face.darker(108));
        p.setBrush(kg);
        p.drawRoundedRect(QRectF(k.rect), 5, 5);
        const bool light = grey || blueReturn;
        // An active shift has a white face and so needs the dark text of the letter keys.
        p.setPen(light && !(k.kind == Key::Kind::Shift && shift_) ? Qt::white : QColor(20, 20, 20));
        int size = 22;
        if (k.kind == Key::Kind::Space || k.kind == Key::Kind::Return ||
            k.kind == Key::Kind::PageSwitch)
            size = 15;
        p.setFont(systemFont(size, k.kind != Key::Kind::Space));
        p.drawText(k.rect, Qt::AlignCenter, k.label);
    }
}

}  // namespace jl::ui
