#include "alertview.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "view.h"
#include "window.h"

namespace jl::ui {

namespace {
constexpr int kBoxWidth = 284;

QList<QPointer<AlertView>>& visible() {
    static QList<QPointer<AlertView>> list;
    return list;
}

QList<QPointer<AlertView>>& waiting() {
    static QList<QPointer<AlertView>> list;
    return list;
}

bool anyVisible() {
    for (const auto& a : visible())
        if (a) return true;
    return false;
}

// The application window the box goes over: the active one, else the first
// visible application window.
QWidget* hostWindow() {
    QWidget* active = QApplication::activeWindow();
    if (active && qobject_cast<Window*>(active)) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<Window*>(w)) return w;
    if (active) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->property("jl_alert").toBool()) return w;
    return nullptr;
}

// The rounded, translucent blue box with its white rim and gloss; what is
// outside the rounded shape stays unpainted.
class AlertBox : public QWidget {
public:
    explicit AlertBox(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        QPainterPath shape;
        shape.addRoundedRect(r, 10, 10);
        QLinearGradient g(0, r.top(), 0, r.bottom());
        g.setColorAt(0, QColor(42, 64, 118, 238));
        g.setColorAt(1, QColor(14, 30, 80, 238));
        p.fillPath(shape, g);
        // The gloss over the top of the box.
        QPainterPath gloss;
        gloss.addRoundedRect(r.adjusted(1, 1, -1, -r.height() * 0.6), 9, 9);
        QLinearGradient gg(0, r.top(), 0, r.top() + r.height() * 0.4);
        gg.setColorAt(0, QColor(255, 255, 255, 90));
        gg.setColorAt(1, QColor(255, 255, 255, 10));
        p.fillPath(gloss, gg);
        p.setPen(QPen(QColor(255, 255, 255, 230), 2));
        p.drawPath(shape);
    }
};

// Dims the window behind the box and keeps clicks and keys away from it. It
// covers its window whatever the window's shape: after a turn of the tablet it
// covers the turned window, the box in its middle again.
class AlertOverlay : public QWidget {
public:
    AlertOverlay(QWidget* parent, AlertView* alert) : QWidget(parent), alert_(alert) {
        setFocusPolicy(Qt::NoFocus);
        if (parent) parent->installEventFilter(this);
    }
    QList<QPushButton*> buttons;
    QWidget* box = nullptr;

    // Over the host's area, the box in its middle.
    void place() {
        if (parentWidget()) setGeometry(Window::coverRect(parentWidget()));
        if (box)
            box->move((width() - box->width()) / 2, std::max(0, (height() - box->height()) / 2));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parentWidget() && e->type() == QEvent::Resize) place();
        return QWidget::eventFilter(watched, e);
    }
    void paintEvent(QPaintEvent*) override {
        if (isWindow()) return;
        QPainter p(this);
        QRadialGradient g(rect().center(), std::max(width(), height()) * 0.7);
        g.setColorAt(0, QColor(0, 0, 0, 70));
        g.setColorAt(1, QColor(0, 0, 0, 150));
        p.fillRect(rect(), g);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            if (alert_ && alert_->escapeButtonIndex() >= 0)
                alert_->press(alert_->escapeButtonIndex());
            e->accept();
            return;
        }
        // Nothing under the box reacts while it shows.
        e->accept();
    }
    bool focusNextPrevChild(bool next) override {
        // Tab goes round the box's buttons only.
        if (buttons.isEmpty()) return false;
        int i = int(buttons.indexOf(qobject_cast<QPushButton*>(QApplication::focusWidget())));
        i = (i + (next ? 1 : int(buttons.size()) - 1)) % int(buttons.size());
        if (i < 0) i = 0;
        buttons[i]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    QPointer<AlertView> alert_;
};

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
    waiting().removeAll(this);
    const bool wasVisible = visible().removeAll(this) > 0;
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
    }
    // A box deleted while it showed hands its turn on.
    if (wasVisible) showNextWaiting();
}

QWidget* AlertView::overlay() const { return dialog_; }

namespace {

// A box still up, or waiting for its turn, when the application quits goes with
// the event loop (closed and deleted as the loop ends), so that nothing of it
// outlives the application.
void closeBoxesAtQuit() {
    static QPointer<QCoreApplication> connected;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || connected == app) return;
    connected = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { AlertView::dismissAll(); });
}

}  // namespace

void AlertView::show() {
    if (visible_ || waiting_) return;
    closeBoxesAtQuit();
    if (anyVisible()) {
        waiting_ = true;
        waiting().append(this);
        return;
    }
    present();
}

void AlertView::showNextWaiting() {
    while (!waiting().isEmpty() && !anyVisible()) {
        QPointer<AlertView> next = waiting().takeFirst();
        if (!next) continue;
        next->waiting_ = false;
        next->present();
    }
}

void AlertView::present() {
    visible_ = true;
    visible().append(this);

    QWidget* host = hostWindow();
    auto* overlay = new AlertOverlay(host, this);
    overlay->setProperty("jl_alert", true);
    if (!host) {
        overlay->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        overlay->setAttribute(Qt::WA_TranslucentBackground);
    }
    auto* box = new AlertBox(overlay);
    box->setObjectName(QStringLiteral("AlertView"));
    box->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: transparent; }"
        "QPushButton { color: white; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 rgba(255,255,255,90), stop:0.5 rgba(255,255,255,45), stop:0.51 "
        "rgba(255,255,255,25),"
        " stop:1 rgba(255,255,255,40)); border: 1px solid rgba(0,0,30,160); border-radius: 7px;"
        " padding: 7px; font-weight: bold; font-size: 16px; }"
        "QPushButton:focus { border: 2px solid rgba(255,255,255,230); }"
        "QPushButton:pressed { background: rgba(0,0,40,110); }"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto addLabel = [&](const QString& text, double size, bool bold) {
        auto* l = new QLabel(text, box);
        l->setFont(systemFont(size, bold));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        layout->addWidget(l);
    };
    if (!title_.isEmpty()) addLabel(title_, 17, true);
    if (!message_.isEmpty()) addLabel(message_, 15, false);
    QBoxLayout* row = buttons_.size() == 2 ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                           : static_cast<QBoxLayout*>(new QVBoxLayout);
    row->setSpacing(8);
    for (int i = 0; i < buttons_.size(); ++i) {
        auto* b = new QPushButton(buttons_[i], box);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAutoDefault(true);  // Return presses the focused button
        b->setFont(systemFont(16, true));
        connect(b, &QPushButton::clicked, this, [this, i] { press(i); });
        row->addWidget(b);
        overlay->buttons.append(b);
    }
    layout->addLayout(row);
    box->setFixedWidth(kBoxWidth);
    // The box grows with its wrapped lines: their height at the box's own width
    // (the layout's preferred width is wider, so a plain adjustSize cuts them).
    const int height = box->heightForWidth(kBoxWidth);
    box->resize(kBoxWidth, height > 0 ? height : box->sizeHint().height());

    overlay->box = box;
    if (host)
        overlay->place();
    else
        overlay->setGeometry(QRect(QPoint(0, 0), box->size()));
    dialog_ = overlay;
    focusBefore_ = QApplication::focusWidget();
    overlay->show();
    overlay->raise();
    if (!overlay->buttons.isEmpty()) {
        // A focus change that is not the end of a text field's editing.
        overlay->buttons.last()->setFocus(Qt::PopupFocusReason);
    }
}

void AlertView::close() {
    QWidget* overlay = dialog_;
    dialog_ = nullptr;
    if (overlay) {
        const bool hadFocus = overlay->isAncestorOf(QApplication::focusWidget());
        // Hidden with the focus, the box would hand it on along the window's tab
        // chain (to a text field, which would start editing with its text
        // selected): it lets it go and gives it back to what had it before.
        if (hadFocus) QApplication::focusWidget()->clearFocus();
        overlay->hide();
        overlay->deleteLater();
        if (focusBefore_ && focusBefore_->isVisible() && (hadFocus || !QApplication::focusWidget()))
            focusBefore_->setFocus(Qt::PopupFocusReason);
    }
}

void AlertView::press(int index) {
    if (!visible_ || index < 0 || index >= buttons_.size()) return;
    visible_ = false;
    visible().removeAll(this);
    close();
    // The next box in line shows before anything this answer brings up.
    showNextWaiting();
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

QList<AlertView*> AlertView::waitingAlerts() {
    QList<AlertView*> list;
    for (const auto& a : waiting())
        if (a) list.append(a);
    return list;
}

void AlertView::dismissAll() {
    const QList<AlertView*> waitingNow = waitingAlerts();
    waiting().clear();
    for (AlertView* a : waitingNow) {
        a->waiting_ = false;
        a->deleteLater();
    }
    for (AlertView* a : visibleAlerts()) {
        a->visible_ = false;
        a->close();
        a->deleteLater();
    }
    visible().clear();
}

void AlertView::raiseVisible() {
    for (AlertView* a : visibleAlerts())
        if (a->dialog_ && !a->dialog_->isWindow()) a->dialog_->raise();
}

AlertView* AlertView::alertMe(const QString& message) {
    auto* a = new AlertView(QString(), message, QStringLiteral("OK"));
    a->show();
    return a;
}

}  // namespace jl::ui
