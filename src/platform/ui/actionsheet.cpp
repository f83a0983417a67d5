#include "actionsheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "view.h"
#include "window.h"

namespace jl::ui {

namespace {

// What a button's title keeps clear of each of its ends.
constexpr int kTitleInset = 12;

// Gives `b` the title `title` in the bold 18 of the sheet's buttons, or in a
// smaller size (down to 12) when it is wider than `width`; a title wider still
// gives way in its middle, so that a long web address keeps its start and end.
void fitTitle(QPushButton* b, const QString& title, int width) {
    QFont font = systemFont(18, true);
    for (double points = 18; points >= 12; points -= 1) {
        font = systemFont(points, true);
        if (QFontMetrics(font).horizontalAdvance(title) <= width) break;
    }
    b->setFont(font);
    b->setText(QFontMetrics(font).elidedText(title, Qt::ElideMiddle, width));
}

QList<QPointer<ActionSheet>>& shownSheets() {
    static QList<QPointer<ActionSheet>> list;
    return list;
}

QWidget* hostFor(QWidget* view) {
    if (view) return view->window();
    QWidget* active = QApplication::activeWindow();
    if (active) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<Window*>(w)) return w;
    return nullptr;
}

// Dims the window and holds the sheet's panel at its bottom, whatever the
// window's shape: after a turn of the tablet the panel spans the turned window.
class SheetOverlay : public QWidget {
public:
    SheetOverlay(QWidget* parent, ActionSheet* sheet) : QWidget(parent), sheet_(sheet) {
        setFocusPolicy(Qt::StrongFocus);
        parent->installEventFilter(this);
    }
    // Lays the panel out at the overlay's width (its titles fitted to it).
    std::function<void()> layoutPanel;

    // Over the host's area, the panel along its bottom.
    void place() {
        setGeometry(Window::coverRect(parentWidget()));
        if (layoutPanel) layoutPanel();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parentWidget() && e->type() == QEvent::Resize) place();
        return QWidget::eventFilter(watched, e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 110));
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape && sheet_ && sheet_->cancelButtonIndex() >= 0)
            sheet_->dismissWithClickedButtonIndex(sheet_->cancelButtonIndex(), true);
        e->accept();
    }

private:
    QPointer<ActionSheet> sheet_;
};

class SheetPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(70, 78, 92, 235));
        g.setColorAt(1, QColor(20, 24, 32, 235));
        p.fillRect(rect(), g);
        p.setPen(QColor(120, 130, 150));
        p.drawLine(0, 0, width(), 0);
    }
};

}  // namespace

ActionSheet::ActionSheet(const QString& title, QObject* parent) : QObject(parent), title_(title) {}

ActionSheet::~ActionSheet() {
    shownSheets().removeAll(this);
    if (shown_) shown_->deleteLater();
}

int ActionSheet::addButtonWithTitle(const QString& title) {
    buttons_ << title;
    return int(buttons_.size()) - 1;
}

void ActionSheet::showInView(QWidget* view) {
    if (shown_) return;
    QWidget* host = hostFor(view);
    if (!host) return;
    auto* overlay = new SheetOverlay(host, this);
    auto* panel = new SheetPanel(overlay);
    panel->setObjectName(QStringLiteral("ActionSheet"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->setSpacing(8);
    if (!title_.isEmpty()) {
        auto* l = new QLabel(title_, panel);
        l->setFont(systemFont(14, false));
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        layout->addWidget(l);
    }
    QList<QPushButton*> made;
    for (int i = 0; i < buttons_.size(); ++i) {
        auto* b = new QPushButton(panel);
        made << b;
        b->setFixedHeight(44);
        const bool cancel = i == cancel_;
        if (cancel) layout->addSpacing(6);
        const QString red = QStringLiteral(
            "QPushButton { color: white; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
            "stop:0 #e06a6a, stop:1 #b5161b); border: 1px solid #5e0b0e; border-radius: 8px; }"
            "QPushButton:pressed { background: #1f4fa8; }");
        b->setStyleSheet(
            i == destructive_ ? red
            : cancel
                ? QStringLiteral("QPushButton { color: white; background: qlineargradient(x1:0, "
                                 "y1:0, x2:0, y2:1, stop:0 #5a5f68, stop:1 #2c3038);"
                                 " border: 1px solid #15181d; border-radius: 8px; }"
                                 "QPushButton:pressed { background: #1f4fa8; }")
                : QStringLiteral("QPushButton { color: black; background: qlineargradient(x1:0, "
                                 "y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d9dbe0);"
                                 " border: 1px solid #3b3f47; border-radius: 8px; }"
                                 "QPushButton:pressed { color: white; background: #1f4fa8; }"));
        b->setFocusPolicy(Qt::StrongFocus);
        connect(b, &QPushButton::clicked, this,
                [this, i] { dismissWithClickedButtonIndex(i, true); });
        layout->addWidget(b);
    }
    const QStringList titles = buttons_;
    overlay->layoutPanel = [overlay, panel, made, titles] {
        const int width = overlay->width();
        // The buttons span the panel inside its margins; a title keeps clear of
        // their rounded ends.
        for (int i = 0; i < made.size(); ++i)
            fitTitle(made[i], titles[i], width - 40 - 2 * kTitleInset);
        panel->setFixedWidth(width);
        const int h = panel->heightForWidth(width);
        panel->resize(width, h > 0 ? h : panel->sizeHint().height());
        panel->move(0, overlay->height() - panel->height());
    };
    overlay->place();
    shown_ = overlay;
    shownSheets().append(this);
    overlay->show();
    overlay->raise();
    overlay->setFocus(Qt::PopupFocusReason);
}

void ActionSheet::close() {
    shownSheets().removeAll(this);
    if (QWidget* o = shown_) {
        shown_ = nullptr;
        o->hide();
        o->deleteLater();
    }
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    if (callback_) callback_(index, animated);
    close();
}

QList<ActionSheet*> ActionSheet::visibleSheets() {
    QList<ActionSheet*> out;
    for (const auto& s : shownSheets())
        if (s) out << s;
    return out;
}

}  // namespace jl::ui
