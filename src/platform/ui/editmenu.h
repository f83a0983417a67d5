#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

namespace jl::ui {

// The edit menu: a small dark bubble with the one command Copy, pointing at a
// rectangle of a view. Pressing Copy runs the copy action of whoever showed it
// and hides the menu; a press anywhere else hides it too. One menu for the
// whole application.
class MenuController : public QObject {
    Q_OBJECT
public:
    static MenuController& shared();

    // Where the menu points: `rect` in `view`'s coordinates.
    void setTargetRect(const QRect& rect, QWidget* view);
    // What Copy does (the screen that shows the menu).
    void setCopyAction(std::function<void()> copy) { copy_ = std::move(copy); }
    void setMenuVisible(bool visible, bool animated = false);
    bool isMenuVisible() const;
    // Presses Copy, as the user does.
    void pressCopy();
    // The bubble while it shows (tests).
    QWidget* bubble() const { return bubble_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MenuController() = default;
    void place();
    QPointer<QWidget> view_;
    QRect rect_;
    QPointer<QWidget> bubble_;
    std::function<void()> copy_;
};

// The general pasteboard: the desktop's clipboard.
void setPasteboardString(const QString& text);
QString pasteboardString();

}  // namespace jl::ui
