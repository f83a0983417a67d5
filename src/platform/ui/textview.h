/*
 * Declares a multi-line text entry and the delegate it reports to, with simple setters passed
 * straight on to QPlainTextEdit. The delegate's methods have empty bodies, so a screen overrides
 * just the ones it needs.
 */
#pragma once
#include <QColor>
#include <QPlainTextEdit>
#include <QRect>
#include <QString>

namespace jl::ui {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBeginEditing(TextView*) {}
    virtual void textViewDidEndEditing(TextView*) {}
    virtual void textViewDidChange(TextView*) {}
};

// A multi-line, scrolling text entry.
class TextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    TextView(const QRect& frame, QWidget* parent = nullptr);

    // The pointer is kept but never deleted by the view, so the delegate must outlive it or be
    // replaced by null first; null turns the reports off.
    void setDelegate(TextViewDelegate* d) { delegate_ = d; }
    TextViewDelegate* delegate() const { return delegate_; }
    void setText(const QString& text) { setPlainText(text); }
    QString text() const { return toPlainText(); }
    void setFontSize(double points, bool bold = false);
    void setTextColor(const QColor& c);
    void setBackgroundColor(const QColor& c);
    void setEditable(bool on) { setReadOnly(!on); }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

protected:
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void init();
    void tellWindow(bool editing);
    void applyPalette();
    TextViewDelegate* delegate_ = nullptr;
    QColor textColor_ = Qt::black;
    QColor background_ = Qt::white;
    // Can be true without keyboard focus, as when editing was asked for before the view was shown.
    bool firstResponder_ = false;
};

}  // namespace jl::ui
