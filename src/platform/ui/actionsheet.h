#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include <QWidget>

namespace jl::ui {

// An action sheet: a title and a column of buttons rising from the bottom of the
// window, the cancel button last and dark. The window is dimmed behind it and
// takes no clicks meanwhile; Escape presses the cancel button. A button pressed
// by the user dismisses the sheet with animation; code may dismiss it without.
class ActionSheet : public QObject {
    Q_OBJECT
public:
    explicit ActionSheet(const QString& title, QObject* parent = nullptr);
    ~ActionSheet() override;

    QString title() const { return title_; }
    int addButtonWithTitle(const QString& title);
    QStringList buttonTitles() const { return buttons_; }
    int numberOfButtons() const { return int(buttons_.size()); }
    QString buttonTitleAtIndex(int i) const { return buttons_.value(i); }
    void setCancelButtonIndex(int i) { cancel_ = i; }
    int cancelButtonIndex() const { return cancel_; }
    // The button drawn in red (none by default); it may be the cancel button.
    void setDestructiveButtonIndex(int i) { destructive_ = i; }
    int destructiveButtonIndex() const { return destructive_; }

    // Shows the sheet over the window holding `view` (the active window when null).
    void showInView(QWidget* view);
    bool isVisible() const { return shown_ != nullptr; }

    // Acts on the button (by default: the callback) and closes the sheet. The
    // user's press dismisses animated.
    virtual void dismissWithClickedButtonIndex(int index, bool animated);
    void setCallback(std::function<void(int index, bool animated)> cb) {
        callback_ = std::move(cb);
    }

    // The sheets on screen now, oldest first (tests).
    static QList<ActionSheet*> visibleSheets();
    QWidget* overlay() const { return shown_; }

protected:
    // Closes the sheet's overlay without acting.
    void close();

private:
    QString title_;
    QStringList buttons_;
    int cancel_ = -1;
    int destructive_ = -1;
    QPointer<QWidget> shown_;
    std::function<void(int, bool)> callback_;
};

}  // namespace jl::ui
