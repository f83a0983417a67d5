#pragma once
#include <QColor>
#include <QLineEdit>
#include <QRect>
#include <QString>

#include "view.h"

namespace jl::ui {

class TextField;

// Edits of a text field ask the delegate first; the range is in characters of the
// text before the edit (location, length) and `replacement` is what goes there
// (empty for a deletion).
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldChangeCharacters(TextField*, int location, int length,
                                                 const QString& replacement) {
        return true;
    }
    virtual void textFieldDidBeginEditing(TextField*) {}
    virtual void textFieldDidEndEditing(TextField*) {}
    // Return key; true lets the field do its default (nothing).
    virtual bool textFieldShouldReturn(TextField*) { return true; }
};

// The keyboard the phone would show. On the desktop it decides which characters
// typing or pasting may enter: the number pad only the digits 0-9, the phone pad
// digits and + * #, the decimal pad digits and one decimal point; the others any
// text. Text set by code is not filtered.
enum class KeyboardType {
    Default,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    EmailAddress,
    DecimalPad
};
enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };
enum class ClearButtonMode { Never, WhileEditing, UnlessEditing, Always };
enum class BorderStyle { None, Line, Bezel, RoundedRect };
enum class AutocapitalizationType { None, Words, Sentences, AllCharacters };

// A one-line text entry.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);
    TextField(const QRect& frame, QWidget* parent = nullptr);

    void setDelegate(TextFieldDelegate* d) { delegate_ = d; }
    TextFieldDelegate* delegate() const { return delegate_; }

    void setPlaceholder(const QString& text) { setPlaceholderText(text); }
    QString placeholder() const { return placeholderText(); }
    void setKeyboardType(KeyboardType k) { keyboard_ = k; }
    KeyboardType keyboardType() const { return keyboard_; }
    void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setClearButtonMode(ClearButtonMode m);
    ClearButtonMode clearButtonMode() const { return clearMode_; }
    void setBorderStyle(BorderStyle b);
    BorderStyle borderStyle() const { return border_; }
    // Accepted for fidelity; the desktop neither corrects nor capitalises.
    void setAutocorrectionEnabled(bool on) { autocorrection_ = on; }
    void setAutocapitalizationType(AutocapitalizationType t) { autocap_ = t; }
    void setSecureTextEntry(bool on) { setEchoMode(on ? Password : Normal); }

    void setTextColor(const QColor& c);
    void setFontSize(double points, bool bold = false);
    void setTextAlignment(TextAlignment a);
    void setBackgroundColor(const QColor& c);
    // Shrinks the font while the text is wider than the field, down to minimumSize.
    void setAdjustsFontSizeToFitWidth(bool on, double minimumSize = 8);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    bool isEditing() const { return editing_; }

    // Whether an edit replacing [location, location+length) with `replacement`
    // passes the keyboard kind and the delegate.
    bool acceptsEdit(int location, int length, const QString& replacement);

protected:
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void init();
    void tellWindow(bool editing);
    void updateClearButton();
    void fitFont();
    TextFieldDelegate* delegate_ = nullptr;
    KeyboardType keyboard_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    ClearButtonMode clearMode_ = ClearButtonMode::Never;
    BorderStyle border_ = BorderStyle::None;
    AutocapitalizationType autocap_ = AutocapitalizationType::Sentences;
    bool autocorrection_ = true;
    bool editing_ = false;
    bool returnTaken_ = false;
    bool shrink_ = false;
    double minimumSize_ = 8, baseSize_ = 17;
    bool bold_ = false;
    QString accepted_;  // the text as of the last accepted edit
    QColor background_ = Qt::transparent;
    QColor textColor_ = Qt::black;
};

}  // namespace jl::ui
