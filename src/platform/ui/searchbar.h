/*
 * Declares a search bar that wraps a text field and a Cancel button, together with the delegate it
 * reports to. Most calls on the bar pass straight to the field, which holds the text and the
 * keyboard settings; the bar itself keeps just the tint, the Cancel state and the delegate
 * pointer.
 */
#pragma once
#include <QColor>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include "barstyle.h"
#include "textfield.h"

namespace jl::ui {

class SearchBar;

class SearchBarDelegate {
public:
    // The callbacks have empty bodies, so a delegate overrides just those it needs.
    virtual ~SearchBarDelegate() = default;
    // Every change the user makes (typing, deleting, the clear button); not text
    // set by code.
    virtual void searchBarTextDidChange(SearchBar*, const QString& text) {}
    virtual void searchBarSearchButtonClicked(SearchBar*) {}
    virtual void searchBarCancelButtonClicked(SearchBar*) {}
    virtual void searchBarTextDidBeginEditing(SearchBar*) {}
    virtual void searchBarTextDidEndEditing(SearchBar*) {}
};

// A tinted bar with a rounded search field and an optional Cancel button. The
// Return key is the search button.
class SearchBar : public QWidget {
    Q_OBJECT
public:
    explicit SearchBar(QWidget* parent = nullptr);
    SearchBar(const QRect& frame, QWidget* parent = nullptr);
    ~SearchBar() override;

    // The bar does not own the delegate: it must outlive the bar or be replaced with null before
    // it goes.
    void setDelegate(SearchBarDelegate* d) { delegate_ = d; }
    SearchBarDelegate* delegate() const { return delegate_; }

    QString text() const { return field_->text(); }
    void setText(const QString& t) { field_->setText(t); }
    void setPlaceholder(const QString& t) { field_->setPlaceholder(t); }
    QString placeholder() const { return field_->placeholder(); }
    void setTintColor(const QColor& c);
    QColor tintColor() const { return tint_; }
    // Lays the field out again at once; `animated` has no effect.
    void setShowsCancelButton(bool on, bool animated = false);
    bool showsCancelButton() const { return showsCancel_; }
    void setKeyboardType(KeyboardType k) { field_->setKeyboardType(k); }
    void setAutocorrectionEnabled(bool on) { field_->setAutocorrectionEnabled(on); }
    void setAutocapitalizationType(AutocapitalizationType t) {
        field_->setAutocapitalizationType(t);
    }

    bool becomeFirstResponder() { return field_->becomeFirstResponder(); }
    bool resignFirstResponder() { return field_->resignFirstResponder(); }
    bool isFirstResponder() const { return field_->isFirstResponder(); }

    // The parts a user touches (tests drive them).
    TextField* textField() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Nested so that it can read the bar's private delegate pointer at the time of each event,
    // which lets setDelegate take effect at any moment.
    class FieldDelegate;
    void init();
    void layoutParts();
    SearchBarDelegate* delegate_ = nullptr;
    // The three pointers below have no initial value until init() sets them, so every constructor
    // must call it before anything else uses the bar.
    TextField* field_;
    BarButton* cancel_;
    FieldDelegate* fieldDelegate_;
    QColor tint_;
    bool showsCancel_ = false;
};

}  // namespace jl::ui
