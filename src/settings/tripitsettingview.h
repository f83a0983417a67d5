#pragma once
#include <QPointer>

#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"

namespace jl {
class Services;
class TripItClient;

namespace ui {
class BarButtonItem;
}

// The TripIt settings: sign in or out (a spinner while a sign-in waits for its
// access token, and a tap on the row then cancels it; while the secret store has
// not told whether the user is signed in, the row says so), TripIt's mail-in address, the switch
// that asks for past trips too ("DownloadOlderTrips"), and "Learn More", which opens
// TripitInfoViewController. Pushed from the settings screen on both families. It uses only the
// TripIt client of the services it is handed.
class TripitSettingView : public ui::ViewController,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate {
    Q_OBJECT
public:
    // Tags inside the sign-in row.
    static constexpr int kSignInLabelTag = 1, kSignInSpinnerTag = 2;

    explicit TripitSettingView(Services& services, QObject* parent = nullptr);
    ~TripitSettingView() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    int numberOfRowsInSection(ui::TableView*, int) override { return 4; }
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override {
        return p.row == 1 ? 122 : 44;
    }
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    // The access token arrived: the sign-in row shows "Sign Out".
    void reloadTrips();
    // The sign-in ended without a sign-in (it stopped, or was cancelled): the row
    // shows "Sign in" again.
    void signInStopped();
    // The switch: "YES" or "NO" under DownloadOlderTrips, written out at once.
    void downloadOlderTrips(bool on);

    ui::TableView* tripitTable() const { return tripitTable_; }
    bool isLogintoTripit() const { return isLogintoTripit_; }

private:
    TripItClient& tripIt();
    // Reads the stored sign-in without waiting; the row says it waits meanwhile.
    void readSignIn();

    Services& services_;
    QPointer<ui::TableView> tripitTable_;
    bool isLogintoTripit_ = false;
    bool readingSignIn_ = false;
    QMetaObject::Connection browserWatch_;
};

// A page that explains TripIt with a picture, and a "Sign in" button while the
// user is signed out ("Cancel" while its sign-in waits for TripIt and the browser).
class TripitInfoViewController : public ui::ViewController {
    Q_OBJECT
public:
    explicit TripitInfoViewController(Services& services, QObject* parent = nullptr);
    ~TripitInfoViewController() override;

    void viewDidLoad() override;
    void login();

private:
    TripItClient& tripIt();
    ui::BarButtonItem* signInButton();
    void signInEnded();
    void setRightItem(ui::BarButtonItem* item);
    Services& services_;
    QMetaObject::Connection watch_;
};

}  // namespace jl
