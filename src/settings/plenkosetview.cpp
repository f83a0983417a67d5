/*
 * Signs the user in to the sync service, registers a new account or signs out, all in one table
 * whose rows depend on storeState_ and isLogin. readSignIn first finds out whether the stored
 * tokens can be read; until they are, the table is a single message row, and afterwards either a
 * sign-out row or a form of seven sections. The two buttons copy the text fields into string
 * members, check them and pass them to the sync client of the trips service. The outcomes return
 * as notifications, observed from viewDidLoad until the view disappears.
 */
#include "settings/plenkosetview.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/appstate.h"
#include "core/notificationnames.h"
#include "platform/foundation/device.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "services/services.h"
#include "services/trips/plenkoobject.h"
#include "services/trips/tripsservice.h"

namespace jl {
namespace {

void alertMe(const QString& text) { ui::AlertView::alertMe(text); }

// Forbidden characters of the three parts of an address; the quotes are the
// typographic ones, plain quotes are allowed.
const QString kLocalForbidden = QStringLiteral("~!@#$^&*()={}[]|;\u2019:\u201D<>,?/");
const QString kLabelForbidden = QStringLiteral("~!@#$%^&*()={}[]|;\u2019:\u201D<>,+?/");
// Digits are refused in the suffix. The dot is not in the set, so a suffix in two parts such as
// "co.uk" can pass.
const QString kSuffixForbidden = QStringLiteral("~!@#$%^&*()={}[]:\u201D;\u2019<>,?/1234567890");

bool containsAny(const QString& text, const QString& set) {
    for (QChar c : text)
        if (set.contains(c)) return true;
    return false;
}

// Ties a place in the form to a name. The name serves as the cell's reuse identifier and the text
// field's object name, and field() looks a field up by it, so the spellings have to agree.
struct FieldRow {
    int section, row;
    const char* identifier;
};
// Sections 1 and 6 are missing here because they hold the two buttons, which cellForRowAtIndexPath
// handles before it searches this list.
const FieldRow kFields[] = {
    {0, 0, "Login"},        {0, 1, "passwd"},        {2, 0, "email_creat"},
    {3, 0, "passwd_creat"}, {4, 0, "cpasswd_creat"}, {5, 0, "userName_creat"},
};

}  // namespace

PlenkoSetView::PlenkoSetView(Services& services, QObject* parent)
    : ui::ViewController(parent), trips_(services.trips()) {
    // The answers of the sign-in and the registration this screen starts.
    connect(&trips_, &TripsService::message, this, [](const QString& text) { alertMe(text); });
    // The service refused a sync: signed out, the form shows at once.
    connect(&trips_, &TripsService::syncSignInExpired, this, [this] {
        // Read again before the reload, because the table chooses between the sign-out row and the
        // form by isLogin.
        isLogin = trips_.syncClient().checkLoginStatus_plenko();
        if (table_) table_->reloadData();
        if (!isLogin) trips_.syncClient().loginToTripIt_plenko();
    });
}

// viewWillDisappear removes the observers too. This covers a screen destroyed without
// disappearing, since their callbacks capture this.
PlenkoSetView::~PlenkoSetView() { NotificationCenter::defaultCenter().removeObserver(this); }

bool PlenkoSetView::CheckForValidation(const QString& address) {
    if (!address.contains(QLatin1Char('@')) || !address.contains(QLatin1Char('.'))) return false;
    const int at = int(address.indexOf(QLatin1Char('@')));
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (!domain.contains(QLatin1Char('.'))) return false;
    if (local.isEmpty() || containsAny(local, kLocalForbidden)) return false;
    const int dot = int(domain.indexOf(QLatin1Char('.')));
    const QString label = domain.left(dot);
    if (label.isEmpty() || containsAny(label, kLabelForbidden)) return false;
    const QString suffix = domain.mid(dot + 1);
    // The suffix is all that follows the first dot, further dots included, and has two to six
    // characters: "com" has three and "co.uk" five.
    if (suffix.size() < 2 || suffix.size() > 6 || containsAny(suffix, kSuffixForbidden))
        return false;
    return true;
}

void PlenkoSetView::viewDidLoad() {
    currentVersion = DeviceProfile::current().systemVersion;
    // Read once, while the view loads, so whoever presents the screen has to set isBackButton
    // before that.
    if (isBackButton)
        navigationItem().leftItem = new ui::BarButtonItem(
            tr_(QStringLiteral("Close")), ui::BarButtonItem::Style::Done, [this] { closeAction(); },
            this);
    table_ = new ui::TableView(QRect(QPoint(0, 0), preferredSize()), ui::TableView::Style::Grouped,
                               view());
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setRowHeight(44);
    table_->setBackgroundColor(ui::groupTableViewBackgroundColor());
    // From here the layout sizes the table to the whole view; the rectangle it was built with is
    // only a starting value.
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    if (DeviceProfile::current().isTablet()) setPreferredSize(QSize(320, 416));

    // The observers are in place before readSignIn at the end, so a notification that its calls
    // bring about is not missed. The callbacks capture this, which is why they have to be removed
    // before the object goes.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QLatin1String(kPlenkoLoginSuccessNotification),
                       [this](const Notification&) { reloadTrips(); });
    center.addObserver(this, QLatin1String(kPlenkoRegSuccessNotification),
                       [this](const Notification&) { clearTextField(); });
    center.addObserver(this, QLatin1String(kPlenkoLoginErrorNotification),
                       [this](const Notification&) { errorOccured(); });
    center.addObserver(this, QLatin1String(kPlenkoGotNotificationStatus),
                       [this](const Notification& n) { gotNotificationStatus(n.userInfo); });
    setTitle(QStringLiteral("Plenko Settings"));
    readSignIn();
}

// Goes on to signInRead at once when the state of the stored tokens is known, else after the store
// has answered. It also serves as the retry after a failed read, so it must be able to run more
// than once.
void PlenkoSetView::readSignIn() {
    PlenkoObject& sync = trips_.syncClient();
    if (!sync.storedTokensKnownNow()) {
        // The store is slow to answer (a wallet that waits for its password):
        // the screen waits for it and says so.
        storeState_ = StoreState::Waiting;
        showBusy(true);
        // The answer may come after the screen is gone. The guarded pointer is null then and the
        // callback does nothing.
        QPointer<PlenkoSetView> self(this);
        sync.readStoredTokens([self] {
            if (self) self->signInRead();
        });
        if (table_) table_->reloadData();
        return;
    }
    signInRead();
}

// Both ways through readSignIn end here. It settles storeState_ before the reload, since the
// number of sections, their rows and their heights all follow from it.
void PlenkoSetView::signInRead() {
    PlenkoObject& sync = trips_.syncClient();
    // The spinner was put up only for a wait, so it is taken down only after one.
    if (storeState_ == StoreState::Waiting) showBusy(false);
    if (sync.storedTokensUnreadable()) {
        // The sign-in status is not asked for in this case, as it would rest on tokens that could
        // not be read. The row shown instead can be tapped to try again.
        storeState_ = StoreState::NoAnswer;
        if (table_) table_->reloadData();
        return;
    }
    storeState_ = StoreState::Known;
    isLogin = sync.checkLoginStatus_plenko();
    if (!isLogin) {
        // A fresh request token, so the sign-in address is ready before a tap.
        sync.logoutFromTripit_plenko();
        sync.loginToTripIt_plenko();
    }
    if (table_) table_->reloadData();
}

void PlenkoSetView::viewWillDisappear(bool) {
    for (ui::TextField* f : {Login.data(), passwd.data(), email_creat.data(), passwd_creat.data(),
                             cpasswd_creat.data(), userName_creat.data()}) {
        // A field exists only once the table has asked for its cell, so any of these may be null.
        if (!f) continue;
        // The delegate goes before the focus: clearing the focus ends the editing, and
        // textFieldDidEndEditing should no longer be called for it.
        f->setDelegate(nullptr);
        f->clearFocus();
    }
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Null for an unknown name, and for a known one whose row has not been built yet.
ui::TextField* PlenkoSetView::field(const QString& n) const {
    if (n == QLatin1String("Login")) return Login;
    if (n == QLatin1String("passwd")) return passwd;
    if (n == QLatin1String("email_creat")) return email_creat;
    if (n == QLatin1String("passwd_creat")) return passwd_creat;
    if (n == QLatin1String("cpasswd_creat")) return cpasswd_creat;
    if (n == QLatin1String("userName_creat")) return userName_creat;
    return nullptr;
}

// ---- table --------------------------------------------------------------------------

int PlenkoSetView::numberOfSectionsInTableView(ui::TableView*) {
    // One section holds the message or the sign-out row. The form has seven: the sign-in fields,
    // their button, four sections with one registration field each, and the button that creates
    // the account.
    if (storeState_ != StoreState::Known) return 1;
    return isLogin ? 1 : 7;
}

int PlenkoSetView::numberOfRowsInSection(ui::TableView*, int section) {
    if (isLogin || storeState_ != StoreState::Known) return 1;
    return section == 0 ? 2 : 1;
}

double PlenkoSetView::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
    // The message row is higher because its label may run to three lines.
    return storeState_ != StoreState::Known ? 66 : 44;
}

QString PlenkoSetView::titleForHeaderInSection(ui::TableView*, int section) {
    // The state is not looked at here, so the heading of section 0 also stands over the message
    // row and the sign-out row. The button sections have none.
    switch (section) {
        case 0:
            return tr_(QStringLiteral("PlenkoAccountHeader"));
        case 2:
            return tr_(QStringLiteral("Email Address"));
        case 3:
            return tr_(QStringLiteral("Password"));
        case 4:
            return tr_(QStringLiteral("Confirm Password"));
        case 5:
            return tr_(QStringLiteral("Name"));
        default:
            return {};
    }
}

ui::TableViewCell* PlenkoSetView::cellForRowAtIndexPath(ui::TableView* table,
                                                        const ui::IndexPath& p) {
    // The states are told apart before the section is looked at, because section 0 means something
    // different in each of them.
    if (storeState_ != StoreState::Known) {
        auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("SecretStore"));
        if (!cell) {
            cell = new ui::TableViewCell(ui::TableViewCell::Style::Default,
                                         QStringLiteral("SecretStore"));
            cell->textLabel()->setFontSize(13);
            cell->textLabel()->setNumberOfLines(3);
        }
        // Set on every pass and not just when the cell is made, since a reused cell may still show
        // the other state. Only the row that offers a retry is highlighted when tapped.
        cell->setSelectionStyle(storeState_ == StoreState::NoAnswer
                                    ? ui::TableViewCell::SelectionStyle::Blue
                                    : ui::TableViewCell::SelectionStyle::None);
        cell->textLabel()->setText(tr_(storeState_ == StoreState::Waiting
                                           ? QStringLiteral("SecretStoreWaiting")
                                           : QStringLiteral("SecretStoreNoAnswer")));
        return cell;
    }
    if (isLogin) {
        auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("SignOut"));
        if (!cell) {
            cell =
                new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("SignOut"));
            cell->textLabel()->setText(tr_(QStringLiteral("Sign Out")));
            cell->textLabel()->setAlignment(Qt::AlignCenter);
            cell->textLabel()->setFontSize(17, true);
        }
        return cell;
    }
    if (p.section == 1 || p.section == 6) {
        const QString id = p.section == 1 ? QStringLiteral("SignIn") : QStringLiteral("Create");
        auto* cell = table->dequeueReusableCellWithIdentifier(id);
        // The two buttons have identifiers of their own, so a reused cell already carries the
        // right title and action and needs no further work.
        if (cell) return cell;
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, id);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        cell->setBackgroundColor(Qt::transparent);
        auto* button = new ui::Button(ui::Button::Type::Custom, cell->contentView());
        button->setObjectName(id);
        // The button is the whole row, as wide as the table makes it (the
        // tablet's rows are wider than the phone's).
        auto* fill = new QHBoxLayout(cell->contentView());
        fill->setContentsMargins(0, 0, 0, 0);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        fill->addWidget(button);
        button->setBackgroundImage(QStringLiteral("statusbutton.png"));
        button->setBackgroundImage(QStringLiteral("statusbutton1.png"), true);
        button->setTitleColor(Qt::white);
        button->setFont(ui::systemFont(18, true));
        button->setTitle(
            tr_(p.section == 1 ? QStringLiteral("Sign In") : QStringLiteral("Create Account")));
        if (p.section == 1)
            button->addTarget([this] { doLogIn(); });
        else
            button->addTarget([this] { createAccount(); });
        return cell;
    }
    const FieldRow* row = nullptr;
    for (const FieldRow& f : kFields)
        if (f.section == p.section && f.row == p.row) row = &f;
    // A position that is neither a button nor in kFields gets an empty cell, so the table has
    // something to show.
    if (!row) return new ui::TableViewCell;
    const QString id = QLatin1String(row->identifier);
    auto* cell = table->dequeueReusableCellWithIdentifier(id);
    // Each field has its own identifier, so a reused cell brings back the same field with the text
    // typed into it, and the member assigned below still points to it.
    if (cell) return cell;
    cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, id);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    auto* f = new ui::TextField(QRect(10, 10, 280, 24), cell->contentView());
    f->setObjectName(id);
    f->setBorderStyle(ui::BorderStyle::None);
    f->setTextAlignment(ui::TextAlignment::Left);
    f->setAdjustsFontSizeToFitWidth(true);
    f->setClearButtonMode(ui::ClearButtonMode::WhileEditing);
    f->setReturnKeyType(ui::ReturnKeyType::Done);
    f->setKeyboardType(ui::KeyboardType::EmailAddress);
    f->setAutocorrectionEnabled(false);
    f->setAutocapitalizationType(ui::AutocapitalizationType::None);
    // Makes this screen receive the Return key, the start of editing and its end, which the
    // textField methods below handle.
    f->setDelegate(this);
    if (id == QLatin1String("Login")) {
        f->setPlaceholder(tr_(QStringLiteral("Email Address")));
        Login = f;
    } else if (id == QLatin1String("passwd")) {
        f->setPlaceholder(tr_(QStringLiteral("Password")));
        f->setSecureTextEntry(true);
        passwd = f;
    } else if (id == QLatin1String("email_creat")) {
        f->setPlaceholder(tr_(QStringLiteral("SampleEmail")));
        email_creat = f;
    } else if (id == QLatin1String("passwd_creat")) {
        f->setPlaceholder(tr_(QStringLiteral("Password")));
        f->setSecureTextEntry(true);
        passwd_creat = f;
    } else if (id == QLatin1String("cpasswd_creat")) {
        f->setPlaceholder(tr_(QStringLiteral("Confirm Password")));
        f->setSecureTextEntry(true);
        cpasswd_creat = f;
    } else {
        f->setPlaceholder(tr_(QStringLiteral("SampleName")));
        // The name is the one field where capitals help, so it replaces the setting made above for
        // all six.
        f->setAutocapitalizationType(ui::AutocapitalizationType::Sentences);
        userName_creat = f;
    }
    return cell;
}

QWidget* PlenkoSetView::viewForFooterInSection(ui::TableView*, int section) {
    // Only the form has this text, under the sign-in button and above the fields for a new
    // account.
    if (isLogin || storeState_ != StoreState::Known || section != 1) return nullptr;
    auto* footer = new QWidget;
    footer->resize(320, 150);
    const QString texts[] = {
        QStringLiteral(
            "Jetlore partners with Plenko: a free Plenko account keeps your trips in step "
            "across all your devices."),
        QStringLiteral(
            "When you add a flight in one device, a notification will send to your other devices."),
        QStringLiteral("Don't have an account? Create one below."),
    };
    // The three labels are stacked without overlap: they end at 56, 110 and 146, inside the
    // footer's height of 150.
    const int tops[] = {4, 58, 112};
    const int heights[] = {52, 52, 34};
    for (int i = 0; i < 3; ++i) {
        auto* l = new ui::Label(QRect(10, tops[i], 300, heights[i]), footer);
        l->setText(texts[i]);
        l->setFontSize(14);
        l->setNumberOfLines(0);
        l->setAlignment(Qt::AlignCenter);
        l->setTextColor(QColor::fromRgbF(0.298, 0.337, 0.424));
        l->setShadow(Qt::white, QPoint(1, 1));
    }
    return footer;
}

double PlenkoSetView::heightForFooterInSection(ui::TableView*, int section) {
    // The condition is the same as in viewForFooterInSection. The two have to change together, or
    // the text would lose its space or leave an empty gap.
    return !isLogin && storeState_ == StoreState::Known && section == 1 ? 150 : -1;
}

// What a tap does follows from the state: ask the store again, nothing during a wait, or sign out.
// In the form isLogin is false, so a tap on one of its rows only loses its highlight.
void PlenkoSetView::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& p) {
    table->deselectRowAtIndexPath(p, true);
    if (storeState_ == StoreState::NoAnswer) {
        readSignIn();  // the store is asked again
        return;
    }
    // A read is already under way, and a tap must not start a second one.
    if (storeState_ == StoreState::Waiting) return;
    if (isLogin) signOut();
}

// ---- fields ---------------------------------------------------------------------------

bool PlenkoSetView::textFieldShouldReturn(ui::TextField* f) {
    // Return in the last field of each half submits that half; in the others it only ends the
    // editing. The submit can run before the focus is cleared because readFields takes the text
    // straight from the fields.
    if (f == passwd) doLogIn();
    if (f == userName_creat) createAccount();
    f->clearFocus();
    return false;
}

// The text is kept in string members, so it is still there if the field is destroyed with its
// cell.
void PlenkoSetView::textFieldDidEndEditing(ui::TextField* f) {
    if (f == Login) userName = f->text();
    if (f == passwd) password = f->text();
    if (f == email_creat) email = f->text();
    if (f == passwd_creat) myPasswd = f->text();
    if (f == cpasswd_creat) myCpasswd = f->text();
    if (f == userName_creat) name = f->text();
}

void PlenkoSetView::textFieldDidBeginEditing(ui::TextField* f) {
    if (!DeviceProfile::current().isTablet() || !table_) return;
    int section = -1;
    if (f == email_creat) section = 2;
    if (f == passwd_creat) section = 3;
    if (f == cpasswd_creat) section = 4;
    if (f == userName_creat) section = 5;
    // The two sign-in fields stay at -1 and cause no scrolling.
    if (section < 0) return;
    QPointer<ui::TableView> table = table_;
    // The delayed call holds the table by a guarded pointer, since the table may be destroyed
    // within the 0.2 seconds.
    performAfterDelay(this, 0.2, [table, section] {
        if (table)
            table->scrollToRowAtIndexPath({section, 0}, ui::TableView::ScrollPosition::Middle,
                                          true);
    });
}

// Takes in a field that is still being edited and has not reported its end. Where a field does not
// exist, the member keeps what textFieldDidEndEditing stored last.
void PlenkoSetView::readFields() {
    if (Login) userName = Login->text();
    if (passwd) password = passwd->text();
    if (email_creat) email = email_creat->text();
    if (passwd_creat) myPasswd = passwd_creat->text();
    if (cpasswd_creat) myCpasswd = cpasswd_creat->text();
    if (userName_creat) name = userName_creat->text();
}

// ---- actions ----------------------------------------------------------------------------

void PlenkoSetView::showBusy(bool on) {
    busy_ = on;
    navigationItem().rightItem = on ? ui::BarButtonItem::spinner(this) : nullptr;
    navigationItemChanged();
}

// The first check that fails shows one alert, and control then falls to the end, where the spinner
// is taken down. If all pass, the method returns early and the spinner stays until a success or an
// error notification arrives.
void PlenkoSetView::doLogIn() {
    if (passwd) passwd->clearFocus();
    showBusy(true);
    readFields();
    if (userName.isEmpty()) {
        alertMe(QStringLiteral("Please enter email address"));
    } else if (password.isEmpty()) {
        alertMe(QStringLiteral("Please enter password"));
    } else if (!CheckForValidation(userName)) {
        alertMe(QStringLiteral("The email id entered is not correct"));
    } else {
        const TQURLRequestParameter::Dictionary info{
            {QStringLiteral("useremail"), userName},
            {QStringLiteral("password"), password},
            {QStringLiteral("devicename"), PlenkoObject::deviceName()},
            {QStringLiteral("deviceid"), PlenkoObject::deviceId()},
            {QStringLiteral("devicemodel"), PlenkoObject::deviceModel()}};
        // The dictionary is captured by value, so the later call sends what was checked, whatever
        // is typed meanwhile. The password is then cleared in the field as well as in the member,
        // because readFields would copy it back from the field.
        performAfterDelay(this, 0.2, [this, info] {
            trips_.syncClient().createOAuthAPI_plenko();
            trips_.syncClient().oauthAPI()->loginAuthenticate(info);
            if (passwd) passwd->clear();
            password.clear();
        });
        return;
    }
    showBusy(false);
}

// Runs on the success notification of a sign-in. The trips held so far are deleted, and a second
// later they are marked as changed and a sync is started.
void PlenkoSetView::reloadTrips() {
    showBusy(false);
    isLogin = true;
    if (table_) table_->reloadData();
    trips_.syncClient().getNotificationStatus();
    trips_.deleteAllTrips();
    performAfterDelay(this, 1.0, [this] { trips_.markChangedAndSync(); });
}

// Ends the wait and leaves the form as it stands for another try.
void PlenkoSetView::errorOccured() { showBusy(false); }

void PlenkoSetView::gotNotificationStatus(const QVariantMap& info) {
    // Only the exact word "yes" is stored as such. A missing status, an empty one or "YES" in
    // capitals becomes "no".
    UserDefaults::standard().setString(
        QStringLiteral("notification_status"),
        info.value(QStringLiteral("status")).toString() == QLatin1String("yes")
            ? QStringLiteral("yes")
            : QStringLiteral("no"));
    if (table_) table_->reloadData();
}

// Works like doLogIn: one alert for the first failed check, then the spinner goes. Empty fields
// are reported before the two passwords are compared, and the form of the address is checked last.
void PlenkoSetView::createAccount() {
    // Ends the editing of whichever field has the focus; which one that is does not matter here.
    if (QWidget* w = view()->focusWidget()) w->clearFocus();
    showBusy(true);
    readFields();
    if (email.isEmpty())
        alertMe(QStringLiteral("Please enter  email address"));
    else if (myPasswd.isEmpty())
        alertMe(QStringLiteral("Please enter  password"));
    else if (myCpasswd.isEmpty())
        alertMe(QStringLiteral("Please enter  confirm password"));
    else if (name.isEmpty())
        alertMe(QStringLiteral("Please enter  name"));
    else if (myPasswd != myCpasswd)
        alertMe(QStringLiteral("Please enter the correct password"));
    else if (!CheckForValidation(email))
        alertMe(QStringLiteral("The email id entered is not correct"));
    else {
        // The sync client is signed out before the new account is requested. The spinner stays on
        // after the return, until a notification reports the outcome.
        trips_.syncClient().logoutFromTripit_plenko();
        trips_.syncClient().registerUser(
            {{QStringLiteral("email"), email},
             {QStringLiteral("password"), myPasswd},
             {QStringLiteral("username"), name},
             {QStringLiteral("deviceid"), PlenkoObject::deviceId()},
             {QStringLiteral("devicename"), PlenkoObject::deviceName()}});
        return;
    }
    showBusy(false);
}

// Runs after a successful registration. isLogin is left alone, so the form stays and the user
// signs in with the new account there.
void PlenkoSetView::clearTextField() {
    showBusy(false);
    trips_.syncClient().logoutFromTripit_plenko();
    trips_.syncClient().loginToTripIt_plenko();
    for (ui::TextField* f :
         {email_creat.data(), passwd_creat.data(), cpasswd_creat.data(), userName_creat.data()})
        if (f) f->clear();
    // Clearing the fields is not enough: readFields skips a field that does not exist, and the old
    // text would then be used in a later attempt.
    email.clear();
    myPasswd.clear();
    myCpasswd.clear();
    name.clear();
}

// The status is read back from the client after signing out, so the table shows what the client
// reports. The last call prepares the next sign-in, as signInRead does when it finds nobody signed
// in.
void PlenkoSetView::signOut() {
    trips_.syncClient().logoutFromTripit_plenko();
    isLogin = trips_.syncClient().checkLoginStatus_plenko();
    if (table_) table_->reloadData();
    trips_.syncClient().loginToTripIt_plenko();
}

void PlenkoSetView::closeAction() {
    // Presented inside a navigation controller: that is what goes.
    ui::ViewController* presented = navigationController();
    (presented ? presented : this)->dismissModalViewControllerAnimated(true);
}

}  // namespace jl
