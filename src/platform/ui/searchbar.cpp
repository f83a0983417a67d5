/*
 * Lays out and paints a tinted bar around a text field and a Cancel button, and turns what the
 * user does in them into calls on one delegate. Editing and Return arrive through a private
 * adapter set on the field, typing and Cancel through signals. Each path checks for a null
 * delegate first.
 */
#include "searchbar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

#include "barstyle.h"

namespace jl::ui {

class SearchBar::FieldDelegate : public TextFieldDelegate {
public:
    explicit FieldDelegate(SearchBar* bar) : bar_(bar) {}
    void textFieldDidBeginEditing(TextField*) override {
        if (bar_->delegate_) bar_->delegate_->searchBarTextDidBeginEditing(bar_);
    }
    void textFieldDidEndEditing(TextField*) override {
        if (bar_->delegate_) bar_->delegate_->searchBarTextDidEndEditing(bar_);
    }
    bool textFieldShouldReturn(TextField*) override {
        if (bar_->delegate_) bar_->delegate_->searchBarSearchButtonClicked(bar_);
        return false;
    }

private:
    SearchBar* bar_;
};

SearchBar::SearchBar(QWidget* parent) : QWidget(parent) { init(); }

SearchBar::SearchBar(const QRect& frame, QWidget* parent) : QWidget(parent) {
    init();
    setGeometry(frame);
}

SearchBar::~SearchBar() {
    // The field is a child widget and outlives this body, so it must let go of the adapter before
    // the adapter is deleted.
    field_->setDelegate(nullptr);
    delete fieldDelegate_;
}

void SearchBar::init() {
    tint_ = QColor(176, 188, 205);
    resize(320, 44);
    field_ = new TextField(this);
    field_->setBorderStyle(BorderStyle::RoundedRect);
    field_->setFontSize(15);
    field_->setClearButtonMode(ClearButtonMode::WhileEditing);
    field_->setAutocorrectionEnabled(false);
    field_->setReturnKeyType(ReturnKeyType::Search);
    fieldDelegate_ = new FieldDelegate(this);
    field_->setDelegate(fieldDelegate_);
    // QLineEdit emits textEdited for the user's edits but not for setText, so text set by code
    // stays silent.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (delegate_) delegate_->searchBarTextDidChange(this, t);
    });
    cancel_ = new BarButton(QStringLiteral("Cancel"), BarButton::Look::Bordered, tint_, this);
    // Without focus of its own, the button leaves the keyboard in the field when it is clicked.
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (delegate_) delegate_->searchBarCancelButtonClicked(this);
    });
    // Runs last because it reaches into the Cancel button, which must exist by then.
    setTintColor(tint_);
}

void SearchBar::setTintColor(const QColor& c) {
    tint_ = c;
    cancel_->setTint(c);
    update();
}

void SearchBar::setShowsCancelButton(bool on, bool) {
    showsCancel_ = on;
    cancel_->setVisible(on);
    layoutParts();
}

// Works from the right edge inwards with 6 pixel gaps. In a 320 by 44 bar the field gets x 6 and
// width 308; with a 60 wide Cancel button at x 254 it shrinks to 242. A bar too narrow for both
// gives the field width 0, not a negative one.
void SearchBar::layoutParts() {
    const int h = height();
    int right = width() - 6;
    if (showsCancel_) {
        cancel_->adjustSize();
        const QSize s(std::max(60, cancel_->width()), std::min(30, h - 12));
        cancel_->setGeometry(right - s.width(), (h - s.height()) / 2, s.width(), s.height());
        right = cancel_->x() - 6;
    }
    const int fh = std::min(31, h - 12);
    field_->setGeometry(6, (h - fh) / 2, std::max(0, right - 6), fh);
}

void SearchBar::resizeEvent(QResizeEvent*) { layoutParts(); }

void SearchBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, tint_.lighter(135));
    g.setColorAt(1, tint_);
    p.fillRect(rect(), g);
    p.setPen(tint_.darker(150));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

}  // namespace jl::ui
