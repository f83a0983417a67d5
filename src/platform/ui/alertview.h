#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;

namespace jl::ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView* alert, int index) = 0;
};

// An alert box: title, message and buttons (the cancel button first, index 0).
// show() returns at once; a press closes the box and tells the delegate (or the
// callback) the button's index and title. The box deletes itself afterwards.
//
// The box is drawn over the application window, which is dimmed behind it and
// takes no clicks meanwhile. Its buttons take the keyboard: Tab moves between
// them, Return presses the focused one (at first the last one), Escape presses
// the cancel button.
//
// One box shows at a time: a box shown while another is up waits, and shows
// once the boxes before it have been answered, in the order they were shown.
// Boxes still up or waiting when the application quits are closed and deleted
// as its event loop ends, without telling their delegates.
class AlertView : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(AlertView*, int index, const QString& title)>;

    AlertView(const QString& title, const QString& message, const QString& cancelButton,
              const QStringList& otherButtons = {});
    ~AlertView() override;

    void setDelegate(AlertViewDelegate* d) { delegate_ = d; }
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    void setTag(int t) { tag_ = t; }
    int tag() const { return tag_; }

    QString title() const { return title_; }
    QString message() const { return message_; }
    QStringList buttonTitles() const { return buttons_; }
    QString buttonTitleAtIndex(int i) const { return buttons_.value(i); }
    int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
    // The button Escape presses: the cancel button unless another is named (a
    // question whose first button is its "Yes" declines with its other button).
    void setEscapeButtonIndex(int index) { escapeIndex_ = index; }
    int escapeButtonIndex() const { return escapeIndex_ >= 0 ? escapeIndex_ : cancelButtonIndex(); }

    void show();
    // On screen now (a box waiting for its turn is not).
    bool isVisible() const { return visible_; }
    bool isWaiting() const { return waiting_; }
    // Presses a button as the user would.
    void press(int index);
    void press(const QString& buttonTitle);

    // The alert boxes on screen now, oldest first (tests).
    static QList<AlertView*> visibleAlerts();
    // The boxes waiting for their turn, in order.
    static QList<AlertView*> waitingAlerts();
    // Closes every visible box and drops the waiting ones without telling
    // delegates (tests).
    static void dismissAll();
    // Puts the visible boxes above whatever was raised over them since (a screen
    // presented after the box was shown).
    static void raiseVisible();

    // Shows an alert with an empty title, the message and one "OK" button.
    static AlertView* alertMe(const QString& message);

    // What shows the box while it is visible: an overlay over the window, or a
    // window of its own when the application has none.
    QWidget* overlay() const;

private:
    QString title_, message_;
    QStringList buttons_;
    bool hasCancel_ = false;
    int escapeIndex_ = -1;
    int tag_ = 0;
    bool visible_ = false;
    bool waiting_ = false;
    AlertViewDelegate* delegate_ = nullptr;
    Callback callback_;
    void close();
    void present();
    static void showNextWaiting();
    QPointer<QWidget> dialog_;
    QPointer<QWidget> focusBefore_;
};

}  // namespace jl::ui
