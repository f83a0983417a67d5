#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace jl::ui {
class ViewController;
}

namespace jl::share {

// What an item carries; the sharers offered depend on it.
enum class ItemType { URL, Text, Image, File };
QString typeName(ItemType type);

// The item handed to a sharer.
struct ShareItem {
    ItemType shareType = ItemType::Text;
    QString text;       // the body (HTML for a flight)
    QString title;      // the subject
    QString tweetInfo;  // the short text for posts and messages
    // The item's target and action: sent once a sign-in it started has finished.
    std::function<void()> action;
};

// One way of sharing, known by its class name.
class Sharer {
public:
    virtual ~Sharer() = default;
    virtual QString sharerTitle() const = 0;
    virtual bool canShare() const { return true; }
    virtual bool requiresAuthentication() const { return false; }
    virtual bool isAuthorized() const { return true; }
    virtual void signOut() {}
    // Starts the share: the sharer's own form (or its sign-in form first), or the
    // desktop's program for it.
    virtual void shareItem(const ShareItem& item) = 0;
};

// An account of a posting service as a sharer uses it: sign-in with name and
// password, sign-out, and one post. `done` always comes, on the main thread.
class AccountService {
public:
    using Done = std::function<void(bool ok, const QString& error)>;
    virtual ~AccountService() = default;
    // The user-defaults key of the signed-in account name.
    virtual QString accountKey() const = 0;
    virtual bool isAuthorized() const = 0;
    virtual void signIn(const QString& name, const QString& password, Done done) = 0;
    virtual void signOut() = 0;
    virtual void post(const QString& text, Done done) = 0;
};

// The kit: sharers by class name, the fixed favourites per item type, and where
// its forms are shown.
class SharingServices {
public:
    // The sharer class names for an item type, in order. For URL, text, image and
    // file items the fixed list (also stored as that type's favourites); for
    // another type the stored list.
    static QStringList favoriteSharersForType(ItemType type);
    // The kit's own e-mail sharer plus whatever was registered.
    static Sharer* sharerNamed(const QString& className);
    static void registerSharer(const QString& className, std::shared_ptr<Sharer> sharer);
    static void unregisterSharer(const QString& className);
    static bool shareItem(const QString& className, const ShareItem& item);

    // The screen the kit's forms are presented on (by default the top screen of
    // the application window).
    static void setPresenter(std::function<ui::ViewController*()> presenter);
    static ui::ViewController* presenter();

    // Names of the sharers the kit and the application know.
    static const QString kMail, kMicroblog, kSocial, kTextMessage, kReadLater, kCopy;
};

// A sharer that posts through an account: its sign-in form while the account is
// not authorised (after which the account name is stored and the item's action
// sent), then its compose form with the item's text, then the post.
class AccountSharer : public Sharer {
public:
    // `titleKey` is the string-table key of the sharer's title.
    AccountSharer(QString titleKey, std::shared_ptr<AccountService> account);
    QString sharerTitle() const override;
    bool requiresAuthentication() const override { return true; }
    bool isAuthorized() const override;
    void signOut() override;
    void shareItem(const ShareItem& item) override;
    AccountService& account() const { return *account_; }

private:
    void showCompose(const ShareItem& item);
    QString titleKey_;
    std::shared_ptr<AccountService> account_;
};

}  // namespace jl::share
