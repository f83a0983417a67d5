#include "alertview.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "view.h"

namespace jl::ui {

namespace {
QList<QPointer<AlertView>>& visible() {
    static QList<QPointer<AlertView>> list;
    return list;
}

QWidget* hostWindow() {
    if (QWidget* w = QApplication::activeWindow()) return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QDialog*>(w)) return w;
    return nullptr;
}
}  // namespace

AlertView::AlertView(const QString& title, const QString& message, const QString& cancelButton,
                     const QStringList& otherButtons)
    : title_(title), message_(message) {
    if (!cancelButton.isNull()) {
        buttons_.append(cancelButton);
        hasCancel_ = true;
    }
    buttons_.append(otherButtons);
}

AlertView::~AlertView() {
    visible().removeAll(this);
    if (dialog_) dialog_->deleteLater();
}

void AlertView::show() {
    if (visible_) return;
    visible_ = true;
    visible().append(this);

    auto* dialog = new QDialog(hostWindow(), Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setObjectName(QStringLiteral("AlertView"));
    dialog->setStyleSheet(QStringLiteral(
        "#AlertView { background: rgba(20,40,90,235); border: 2px solid white; border-radius: 10px; }"
        "QLabel { color: white; } QPushButton { color: white; background: rgba(255,255,255,40);"
        " border: 1px solid rgba(255,255,255,120); border-radius: 6px; padding: 6px; font-weight: bold; }"));
    auto* layout = new QVBoxLayout(dialog);
    if (!title_.isEmpty()) {
        auto* t = new QLabel(title_, dialog);
        t->setFont(systemFont(17, true));
        t->setAlignment(Qt::AlignCenter);
        t->setWordWrap(true);
        layout->addWidget(t);
    }
    if (!message_.isEmpty()) {
        auto* m = new QLabel(message_, dialog);
        m->setFont(systemFont(15));
        m->setAlignment(Qt::AlignCenter);
        m->setWordWrap(true);
        layout->addWidget(m);
    }
    QBoxLayout* row = buttons_.size() == 2 ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                           : static_cast<QBoxLayout*>(new QVBoxLayout);
    for (int i = 0; i < buttons_.size(); ++i) {
        auto* b = new QPushButton(buttons_[i], dialog);
        connect(b, &QPushButton::clicked, this, [this, i] { press(i); });
        row->addWidget(b);
    }
    layout->addLayout(row);
    dialog->setFixedWidth(284);
    dialog_ = dialog;
    dialog->open();  // window-modal, returns at once
}

void AlertView::press(int index) {
    if (!visible_ || index < 0 || index >= buttons_.size()) return;
    visible_ = false;
    visible().removeAll(this);
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
    }
    const QString t = buttons_[index];
    if (delegate_) delegate_->alertViewClickedButtonAtIndex(this, index);
    if (callback_) callback_(this, index, t);
    deleteLater();
}

void AlertView::press(const QString& buttonTitle) { press(int(buttons_.indexOf(buttonTitle))); }

QList<AlertView*> AlertView::visibleAlerts() {
    QList<AlertView*> list;
    for (const auto& a : visible())
        if (a) list.append(a);
    return list;
}

void AlertView::dismissAll() {
    for (AlertView* a : visibleAlerts()) {
        a->visible_ = false;
        if (a->dialog_) a->dialog_->hide();
        a->deleteLater();
    }
    visible().clear();
}

AlertView* AlertView::alertMe(const QString& message) {
    auto* a = new AlertView(QString(), message, QStringLiteral("OK"));
    a->show();
    return a;
}

}  // namespace jl::ui
