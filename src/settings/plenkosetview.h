#pragma once
#include <QPointer>
#include <QString>

#include "platform/ui/tableview.h"
#include "platform/ui/textfield.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

class Services;
class TripsService;

// The trip-sync account screen: sign in, create an account, or sign out. A
// grouped table on both screen families; pushed from the settings or presented
// with a Close button after the sign-up offer. All service work goes through
// PlenkoObject. Until the secret store has told whether the user is signed in,
// the screen says that it waits for the store (and, when the store did not
// answer, offers to ask it again) instead of offering a sign-in.
class PlenkoSetView : public ui::ViewController,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public ui::TextFieldDelegate {
    Q_OBJECT
public:
    explicit PlenkoSetView(Services& services, QObject* parent = nullptr);
    ~PlenkoSetView() override;

    void setIsBackButton(bool on) { isBackButton = on; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // ---- actions
    void doLogIn();
    void createAccount();
    void closeAction();
    void signOut();
    // The e-mail check of the sign-in and sign-up forms.
    static bool CheckForValidation(const QString& email);

    // ---- table
    int numberOfSectionsInTableView(ui::TableView*) override;
    int numberOfRowsInSection(ui::TableView*, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    QWidget* viewForFooterInSection(ui::TableView*, int section) override;
    double heightForFooterInSection(ui::TableView*, int section) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    // ---- fields
    bool textFieldShouldReturn(ui::TextField*) override;
    void textFieldDidEndEditing(ui::TextField*) override;
    void textFieldDidBeginEditing(ui::TextField*) override;

    ui::TableView* tableView() const { return table_; }
    ui::TextField* field(const QString& name) const;
    bool isLogin = false;
    bool isBackButton = false;
    bool isBusy() const { return busy_; }
    // What the secret store has told of the sign-in.
    enum class StoreState { Known, Waiting, NoAnswer };
    StoreState storeState() const { return storeState_; }

private:
    TripsService& trips_;
    void reloadTrips();
    void errorOccured();
    void clearTextField();
    void gotNotificationStatus(const QVariantMap& info);
    void showBusy(bool on);
    void readFields();
    // Reads the stored sign-in (waiting for the store when it must be asked).
    void readSignIn();
    void signInRead();

    QPointer<ui::TableView> table_;
    QPointer<ui::TextField> Login, passwd, email_creat, passwd_creat, cpasswd_creat, userName_creat;
    QString userName, password, email, myPasswd, myCpasswd, name;
    double currentVersion = 0;
    bool busy_ = false;
    StoreState storeState_ = StoreState::Known;
};

}  // namespace jl
