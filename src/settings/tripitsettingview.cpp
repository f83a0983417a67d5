/*
 * Runs the TripIt sign-in from two places: the first row of a settings table and the bar button of
 * an information page. Both call logoutFromTripit first, then listen for the success notification
 * and the client's signInFailed signal, and only then call loginToTripIt. Success, failure and
 * cancelling all lead to one closing method per screen, which drops both listeners and redraws.
 * Neither screen keeps its own record of being signed in; the client is asked each time. The table
 * also has to cope with a secret store that has not answered yet.
 */
#include "settings/tripitsettingview.h"

#include <QVBoxLayout>

#include "core/appstate.h"
#include "core/notificationnames.h"
#include "core/tripitsettings.h"
#include "platform/foundation/device.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/switch.h"
#include "platform/ui/view.h"
#include "services/services.h"
#include "services/tripit/tripitclient.h"

namespace jl {
namespace {

// Callers that change the text later pass an empty string and find the label again by its tag.
ui::Label* label(QWidget* parent, const QRect& frame, double size, bool bold, const QString& text,
                 ui::TextAlignment align = ui::TextAlignment::Left) {
    auto* l = new ui::Label(frame, parent);
    l->setFontSize(size, bold);
    l->setTextColor(Qt::black);
    l->setTextAlignment(align);
    l->setText(text);
    return l;
}

// Holds the strings "YES" and "NO", not a boolean. A missing value or other text reads as off,
// because the row compares with "YES" exactly.
const QString kOlderTrips = QStringLiteral("DownloadOlderTrips");

}  // namespace

// ---- TripitSettingView --------------------------------------------------------------

TripitSettingView::TripitSettingView(Services& services, QObject* parent)
    : ui::ViewController(parent), services_(services) {}

TripitSettingView::~TripitSettingView() {
    // The observer's lambda holds a bare this, so it must not outlive the screen. The signInFailed
    // connection needs no such step: this is its context object, and Qt cuts it on destruction.
    NotificationCenter::defaultCenter().removeObserver(this);
}

TripItClient& TripitSettingView::tripIt() { return services_.tripIt(); }

void TripitSettingView::viewDidLoad() {
    setTitle(QStringLiteral("Tripit Settings"));
    // The fixed frame is only a starting size; the layout below stretches the table over the whole
    // view.
    tripitTable_ = new ui::TableView(QRect(0, 0, 320, 416), ui::TableView::Style::Grouped, view());
    tripitTable_->setDataSource(this);
    tripitTable_->setDelegate(this);
    tripitTable_->setBackgroundColor(ui::groupTableViewBackgroundColor());
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tripitTable_);
    // A slow secret store is waited for, not asked while the row is drawn.
    if (!tripIt().storedTokensKnownNow() && !tripIt().storedTokensUnreadable()) readSignIn();
    // Draws the rows whichever way the test above went. If the tokens are neither known nor
    // readable, no read starts here: the row shows the no-answer text, and a tap on it asks the
    // store.
    tripitTable_->reloadData();
}

// Needs no guard of its own against a second read, so callers check first: viewDidLoad runs before
// any read, and the tap handler tests readingSignIn_.
void TripitSettingView::readSignIn() {
    // Set before the call, so an answer that comes back during the call clears it and the reload
    // at the end draws the final state. Set afterwards, it would stay true and the row would wait
    // for ever.
    readingSignIn_ = true;
    // The answer may come after the user has left and the screen is gone; the QPointer is null by
    // then and the callback does nothing.
    QPointer<TripitSettingView> self(this);
    tripIt().readStoredTokens([self] {
        if (!self) return;
        self->readingSignIn_ = false;
        if (self->tripitTable_) self->tripitTable_->reloadData();
    });
    if (tripitTable_) tripitTable_->reloadData();
}

void TripitSettingView::viewDidAppear(bool) {
    if (DeviceProfile::current().isTablet()) setPreferredSize(QSize(320, 416));
    if (!tripitTable_) return;
    const ui::IndexPath selected = tripitTable_->indexPathForSelectedRow();
    // Coming back from the information page, its row is still selected. It is reloaded first and
    // then deselected with animation, so the highlight fades out on the fresh row.
    if (selected.isValid()) {
        tripitTable_->reloadRowsAtIndexPaths({selected}, ui::TableView::RowAnimation::None);
        tripitTable_->deselectRowAtIndexPath(selected, true);
    }
    tripitTable_->flashScrollIndicators();
}

QString TripitSettingView::titleForHeaderInSection(ui::TableView*, int) {
    return tr_(QStringLiteral("TripIt Settings"));
}

ui::TableViewCell* TripitSettingView::cellForRowAtIndexPath(ui::TableView* table,
                                                            const ui::IndexPath& p) {
    switch (p.row) {
        case 0: {
            // This row is reused, and its two looks differ in frame, font, alignment and line
            // count. Each branch below therefore sets all four again; leaving one out would let
            // the previous state show through.
            auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("SettingsCell"));
            if (!cell) {
                cell = new ui::TableViewCell(ui::TableViewCell::Style::Default,
                                             QStringLiteral("SettingsCell"));
                QWidget* v = cell->contentView();
                new ui::ImageView(QRect(10, 0, 44, 44), QStringLiteral("tripit.png"), v);
                auto* l =
                    label(v, QRect(160, 2, 130, 40), 14, true, QString(), ui::TextAlignment::Right);
                ui::setTag(l, kSignInLabelTag);
                auto* spinner = new ui::ActivityIndicator(v);
                ui::setFrame(spinner, QRect(270, 9, 25, 25));
                spinner->setColor(Qt::darkGray);
                spinner->setHidesWhenStopped(true);
                ui::setTag(spinner, kSignInSpinnerTag);
            }
            // Looked up by tag because a reused cell skips the building step above, so no pointers
            // to its parts are at hand.
            auto* l = ui::viewWithTag<ui::Label>(cell->contentView(), kSignInLabelTag);
            auto* spinner =
                ui::viewWithTag<ui::ActivityIndicator>(cell->contentView(), kSignInSpinnerTag);
            // Asked before checkLoginStatus, which is called only once the store's answer is
            // known. Drawing a row thus never has to wait for the store.
            const bool storeAnswered = tripIt().storedTokensKnownNow();
            if (isLogintoTripit_ || !storeAnswered) {
                // Waiting for TripIt or for the browser (the row says how to stop),
                // or for the secret store to tell whether the user is signed in.
                const bool waiting = isLogintoTripit_ || readingSignIn_;
                if (l) {
                    // The text runs from x = 60 to 265, which leaves the spinner at x = 270
                    // uncovered.
                    ui::setFrame(l, QRect(60, 2, 205, 40));
                    l->setFontSize(12);
                    l->setTextAlignment(ui::TextAlignment::Left);
                    l->setNumberOfLines(2);
                    l->setText(tr_(isLogintoTripit_ ? QStringLiteral("TripItSignInWaiting")
                                   : waiting        ? QStringLiteral("TripItStoreWaiting")
                                                    : QStringLiteral("TripItStoreNoAnswer")));
                }
                if (spinner) {
                    spinner->setVisible(waiting);
                    if (waiting)
                        spinner->startAnimating();
                    else
                        spinner->stopAnimating();
                }
            } else {
                const bool signedIn = tripIt().checkLoginStatus();
                if (l) {
                    ui::setFrame(l, QRect(160, 2, 130, 40));
                    l->setFontSize(14, true);
                    l->setTextAlignment(ui::TextAlignment::Right);
                    l->setNumberOfLines(1);
                    l->setText(
                        tr_(signedIn ? QStringLiteral("Sign Out") : QStringLiteral("Sign in")));
                }
                if (spinner) {
                    spinner->stopAnimating();
                    spinner->setVisible(false);
                }
            }
            return cell;
        }
        case 1: {
            // Nothing in this row changes after it is built, so a reused cell goes back as it is.
            // The last label ends at 85 + 25 = 110, inside the row height of 122.
            if (auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("cel2")))
                return cell;
            auto* cell =
                new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("cel2"));
            cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
            QWidget* v = cell->contentView();
            auto* top = label(v, QRect(10, 10, 280, 25), 14, false,
                              tr_(QStringLiteral("Forward your flight confirmation emails to")),
                              ui::TextAlignment::Center);
            top->setAdjustsFontSizeToFitWidth(true, 10);
            label(v, QRect(10, 48, 280, 25), 18, true, tripit::mailInAddress(),
                  ui::TextAlignment::Center);
            auto* bottom = label(v, QRect(10, 85, 280, 25), 14, false,
                                 tr_(QStringLiteral("Jetlore will download the info from TripIt")),
                                 ui::TextAlignment::Center);
            bottom->setAdjustsFontSizeToFitWidth(true, 10);
            return cell;
        }
        case 2: {
            // Built anew on each call instead of being dequeued, so the switch always starts from
            // the stored setting.
            auto* cell = new ui::TableViewCell(ui::TableViewCell::Style::Default,
                                               QStringLiteral("olderTrips"));
            cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
            QWidget* v = cell->contentView();
            label(v, QRect(10, 2, 180, 40), 14, true, tr_(QStringLiteral("Download Older Trips")));
            auto* sw = new ui::Switch(QPoint(195, 8), v);
            sw->setOn(UserDefaults::standard().stringForKey(kOlderTrips) == QLatin1String("YES"));
            // Attached after setOn, so showing the stored value cannot itself cause a write.
            sw->addTarget([this, sw] { downloadOlderTrips(sw->isOn()); });
            return cell;
        }
        default: {
            // Row 3, the last of the four. Its content is fixed too, so reuse needs no update.
            if (auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("celhelp")))
                return cell;
            auto* cell =
                new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("celhelp"));
            cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
            auto* l = label(cell->contentView(), QRect(10, 2, 260, 40), 14, true,
                            tr_(QStringLiteral("Learn More about TripIt")));
            l->setNumberOfLines(4);
            return cell;
        }
    }
}

// Row 0 acts by state, tested in this order: a running sign-in is cancelled, an unknown store is
// asked again, a signed-in user is signed out, and otherwise a sign-in starts. Row 3 opens the
// information page; rows 1 and 2 do nothing.
void TripitSettingView::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& p) {
    if (p.row == 0) {
        if (isLogintoTripit_) {
            // The sign-in waiting for TripIt or the browser ends.
            table->deselectRowAtIndexPath(p, true);
            tripIt().cancelSignIn();
            signInStopped();
            return;
        }
        if (!tripIt().storedTokensKnownNow()) {
            // The store has not told whether the user is signed in: a tap after it
            // did not answer asks it again.
            table->deselectRowAtIndexPath(p, true);
            // Taps during a read are ignored, so only one read from this screen runs at a time.
            if (!readingSignIn_) readSignIn();
            return;
        }
        if (tripIt().checkLoginStatus()) {
            table->deselectRowAtIndexPath(p, true);
            tripIt().logoutFromTripit();
        } else {
            // A half-finished sign-in is dropped; the browser opens TripIt's page.
            tripIt().logoutFromTripit();
            // The flag and both listeners are in place before loginToTripIt. A failure reported
            // during that call then still reaches signInStopped, and the reload below draws the
            // row as signed out.
            isLogintoTripit_ = true;
            NotificationCenter::defaultCenter().addObserver(
                this, QLatin1String(kTripitLoginSuccessNotification),
                [this](const Notification&) { reloadTrips(); });
            // A sign-in that stops (no browser took its page, TripIt refused it,
            // it could not be kept) stops the spinner; the shell says why.
            browserWatch_ = QObject::connect(&tripIt(), &TripItClient::signInFailed, this,
                                             [this] { signInStopped(); });
            tripIt().loginToTripIt();
        }
        table->reloadData();
    } else if (p.row == 3 && navigationController()) {
        // The row stays selected here; viewDidAppear clears it when the user returns.
        navigationController()->pushViewController(new TripitInfoViewController(services_), true);
    }
}

// Success ends through the same method as failure. The row still comes out right, because its text
// is taken from checkLoginStatus and not from how the sign-in ended.
void TripitSettingView::reloadTrips() {
    AppDelegateState::shared().networkActivityIndicatorVisible = false;
    signInStopped();
}

void TripitSettingView::signInStopped() {
    // Cleared before the reload, or the row would be drawn as still waiting.
    isLogintoTripit_ = false;
    if (tripitTable_) tripitTable_->reloadData();
    NotificationCenter::defaultCenter().removeObserver(
        this, QLatin1String(kTripitLoginSuccessNotification));
    // Both listeners go with each attempt. Otherwise a second attempt would add another pair, and
    // one outcome would be handled twice.
    QObject::disconnect(browserWatch_);
}

void TripitSettingView::downloadOlderTrips(bool on) {
    UserDefaults& d = UserDefaults::standard();
    d.setString(kOlderTrips, on ? QStringLiteral("YES") : QStringLiteral("NO"));
    d.synchronize();
}

// ---- TripitInfoViewController -------------------------------------------------------

TripitInfoViewController::TripitInfoViewController(Services& services, QObject* parent)
    : ui::ViewController(parent), services_(services) {}

TripitInfoViewController::~TripitInfoViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

TripItClient& TripitInfoViewController::tripIt() { return services_.tripIt(); }

void TripitInfoViewController::viewDidLoad() {
    if (DeviceProfile::current().isTablet()) setPreferredSize(QSize(320, 416));
    // The button is offered only to a signed-out user. It is set directly, since there is no
    // earlier item to replace yet.
    if (!tripIt().checkLoginStatus()) navigationItem().rightItem = signInButton();
    new ui::ImageView(QRect(0, 0, 320, 416), QStringLiteral("tripitinfo.png"), view());
    setTitle(QStringLiteral("TripIt Info"));
}

void TripitInfoViewController::login() {
    tripIt().logoutFromTripit();
    // While the sign-in waits for TripIt and the browser, "Cancel" ends it; a
    // sign-in that stops (the shell says why) or ends brings the button back.
    auto* cancel = new ui::BarButtonItem(
        tr_(QStringLiteral("Cancel")), ui::BarButtonItem::Style::Bordered,
        [this] {
            tripIt().cancelSignIn();
            signInEnded();
        },
        this);
    // Replaces the "Sign in" button whose tap is being handled right now.
    setRightItem(cancel);
    watch_ =
        QObject::connect(&tripIt(), &TripItClient::signInFailed, this, [this] { signInEnded(); });
    NotificationCenter::defaultCenter().addObserver(this,
                                                    QLatin1String(kTripitLoginSuccessNotification),
                                                    [this](const Notification&) { signInEnded(); });
    // Comes last, so that an outcome reported during the call finds both listeners and puts the
    // right button back.
    tripIt().loginToTripIt();
}

void TripitInfoViewController::signInEnded() {
    QObject::disconnect(watch_);
    NotificationCenter::defaultCenter().removeObserver(
        this, QLatin1String(kTripitLoginSuccessNotification));
    // Serves success, failure and cancelling alike: a signed-in user gets no button, and others
    // get a new "Sign in" to try again.
    setRightItem(tripIt().checkLoginStatus() ? nullptr : signInButton());
}

void TripitInfoViewController::setRightItem(ui::BarButtonItem* item) {
    // The old item may be the one whose action is still running, as when "Sign in" gives way to
    // "Cancel". deleteLater keeps it alive until control is back in the event loop.
    if (navigationItem().rightItem) navigationItem().rightItem->deleteLater();
    navigationItem().rightItem = item;
    navigationItemChanged();
}

ui::BarButtonItem* TripitInfoViewController::signInButton() {
    return new ui::BarButtonItem(
        tr_(QStringLiteral("Sign in")), ui::BarButtonItem::Style::Bordered, [this] { login(); },
        this);
}

}  // namespace jl
