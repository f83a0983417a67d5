/*
 * Finds a sharer by name in a registry and hands it the item to share. The registry and the
 * presenter, which decides the screen that forms appear on, are shared by the whole process and
 * created on first use. A sharer with an account goes straight to the compose form when signed in,
 * and otherwise shows the sign-in form first and composes after it. The forms' callbacks reach the
 * account through weak pointers, so an open form does not keep it alive.
 */
#include "platform/system/sharekit.h"

#include <QApplication>
#include <QHash>

#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/mailoutbox.h"
#include "platform/system/shareforms.h"
#include "platform/ui/alertview.h"
#include "platform/ui/window.h"

namespace jl::share {

// These names are the registry's keys. Only the mail sharer is there from the start; the others
// are found once registerSharer has been called for them.
const QString SharingServices::kMail = QStringLiteral("MailSharer");
const QString SharingServices::kMicroblog = QStringLiteral("MicroblogSharer");
const QString SharingServices::kSocial = QStringLiteral("SocialSharer");
const QString SharingServices::kTextMessage = QStringLiteral("SMSFlightSharer");
const QString SharingServices::kReadLater = QStringLiteral("ReadLaterSharer");
const QString SharingServices::kCopy = QStringLiteral("CopySharer");

namespace {

// The kit's e-mail sharer: the desktop's mail program, and a copy of the message
// in the outbox folder.
class MailSharer : public Sharer {
public:
    QString sharerTitle() const override { return tr_(QStringLiteral("Email Flight Info")); }
    // The two steps are independent: when the outbox copy fails the user is told, and the mail
    // program is still asked to open the message.
    void shareItem(const ShareItem& item) override {
        MailMessage m{{}, item.title, item.text, true};
        if (writeToOutbox(m).isEmpty())
            ui::AlertView::alertMe(tr_(QStringLiteral("The message could not be saved.")));
        openInMailProgram(
            m, [](HandOffFailure why) { ui::AlertView::alertMe(mailNotOpenedMessage(why)); });
    }
};

QHash<QString, std::shared_ptr<Sharer>>& registry() {
    static QHash<QString, std::shared_ptr<Sharer>> r{
        {SharingServices::kMail, std::make_shared<MailSharer>()}};
    return r;
}

std::function<ui::ViewController*()>& presenterSlot() {
    static std::function<ui::ViewController*()> p;
    return p;
}

// The top screen of the application window: the last one presented.
ui::ViewController* topOfWindow() {
    ui::Window* window = nullptr;
    if (auto* w = qobject_cast<ui::Window*>(QApplication::activeWindow())) window = w;
    // Used when the active window is not a ui::Window, or none is active. The first visible
    // ui::Window wins; other widgets make the cast null, so the search goes on.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!window && w->isVisible()) window = qobject_cast<ui::Window*>(w);
    ui::ViewController* top = window ? window->rootViewController() : nullptr;
    while (top && top->modalViewController()) top = top->modalViewController();
    return top;
}

}  // namespace

// The result ends a user-defaults key, such as "sharekit/favorites/text", so changing a string
// here moves where that type's favourites are stored.
QString typeName(ItemType type) {
    switch (type) {
        case ItemType::URL:
            return QStringLiteral("URL");
        case ItemType::Text:
            return QStringLiteral("text");
        case ItemType::Image:
            return QStringLiteral("image");
        case ItemType::File:
            return QStringLiteral("file");
    }
    return {};
}

// The list comes from this fixed table and overwrites the stored one; it is never read back. It
// can name sharers that are not registered, for which sharerNamed gives null.
QStringList SharingServices::favoriteSharersForType(ItemType type) {
    QStringList list;
    switch (type) {
        case ItemType::URL:
            list = {kMicroblog, kSocial, kReadLater};
            break;
        case ItemType::Text:
            list = {kMail, kMicroblog, kSocial, kTextMessage};
            break;
        case ItemType::Image:
            list = {kMail, kSocial, kCopy};
            break;
        case ItemType::File:
            list = {kMail};
            break;
    }
    // Kept as the type's favourites each time it is asked.
    UserDefaults::standard().setObject(QStringLiteral("sharekit/favorites/") + typeName(type),
                                       list);
    return list;
}

// The registry keeps ownership, so the pointer should not be held across a call that replaces or
// removes the sharer.
Sharer* SharingServices::sharerNamed(const QString& className) {
    const auto it = registry().constFind(className);
    return it == registry().constEnd() ? nullptr : it->get();
}

// A name already present has its sharer replaced, and this holds for kMail too, although
// unregisterSharer refuses to remove it.
void SharingServices::registerSharer(const QString& className, std::shared_ptr<Sharer> sharer) {
    registry().insert(className, std::move(sharer));
}

void SharingServices::unregisterSharer(const QString& className) {
    if (className != kMail) registry().remove(className);
}

// True means the sharer was given the item, not that anything was posted, since forms may still be
// open.
bool SharingServices::shareItem(const QString& className, const ShareItem& item) {
    Sharer* s = sharerNamed(className);
    if (!s || !s->canShare()) return false;
    s->shareItem(item);
    return true;
}

void SharingServices::setPresenter(std::function<ui::ViewController*()> presenter) {
    presenterSlot() = std::move(presenter);
}

ui::ViewController* SharingServices::presenter() {
    // A presenter that was set has the last word: if it returns null the window is not searched,
    // and presentForm gives up. Setting an empty function brings the search back.
    if (presenterSlot()) return presenterSlot()();
    return topOfWindow();
}

// ---------------------------------------------------------------- account sharer

AccountSharer::AccountSharer(QString titleKey, std::shared_ptr<AccountService> account)
    : titleKey_(std::move(titleKey)), account_(std::move(account)) {}

QString AccountSharer::sharerTitle() const { return tr_(titleKey_); }

bool AccountSharer::isAuthorized() const { return account_->isAuthorized(); }

// Also forgets the account name that a successful sign-in stored under the same key.
void AccountSharer::signOut() {
    account_->signOut();
    UserDefaults::standard().removeObject(account_->accountKey());
}

void AccountSharer::shareItem(const ShareItem& item) {
    if (account_->isAuthorized()) {
        showCompose(item);
        return;
    }
    std::weak_ptr<AccountService> account = account_;
    auto submit = [account](const QString& name, const QString& password,
                            std::function<void(bool, const QString&)> finished) {
        // The lock holds the service for the call, and the inner callback captures it too, so it
        // lives until signIn has answered.
        auto a = account.lock();
        if (!a) return finished(false, QString());
        a->signIn(name, password, [a, name, finished](bool ok, const QString& error) {
            if (ok) {
                // Stored before finished is called, because that closes the form and runs the
                // item's action, which can then already read the name.
                UserDefaults::standard().setString(a->accountKey(), name);
                UserDefaults::standard().synchronize();
            }
            finished(ok, error);
        });
    };
    // After a sign-in: the item's action, then the post's form when there is
    // something to post.
    auto signedIn = [this, item] {
        if (item.action) item.action();
        if (!item.text.isEmpty()) showCompose(item);
    };
    presentForm(new SignInForm(sharerTitle(), submit, signedIn));
}

void AccountSharer::showCompose(const ShareItem& item) {
    std::weak_ptr<AccountService> account = account_;
    // The form's own finished function goes straight to post, so the service's answer decides
    // whether the form closes or shows an error.
    presentForm(new ComposeForm(
        sharerTitle(), item.text,
        [account](const QString& text, std::function<void(bool, const QString&)> finished) {
            auto a = account.lock();
            if (!a) return finished(false, QString());
            a->post(text, finished);
        }));
}

}  // namespace jl::share
