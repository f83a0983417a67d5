#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

#include "platform/system/sharekit.h"

namespace jl::sharing {

// The sign-in answers, as the accounts read them: the microblog's form-encoded
// token pair (from its first 4 KB), the social network's JSON access token (from
// its first 64 KB). None when a token is missing or empty.
struct MicroblogTokens {
    QString token, secret;
};
std::optional<MicroblogTokens> readMicroblogSignIn(const QByteArray& answer);
std::optional<QString> readSocialSignIn(const QByteArray& answer);

// The microblog account: sign-in with name and password through the OAuth
// password flow (a signed access-token request carrying x_auth_username,
// x_auth_password and x_auth_mode=client_auth), then signed status updates. The
// account name goes under "username", the token pair into the secret store.
// The service's root is the setting "microblog/root" (by default the stand-in
// on 127.0.0.4 at the stand-in's port); the consumer pair is a deployment
// setting too.
class MicroblogAccount : public share::AccountService {
public:
    MicroblogAccount();
    QString accountKey() const override { return QStringLiteral("username"); }
    bool isAuthorized() const override;
    void signIn(const QString& name, const QString& password, Done done) override;
    void signOut() override;
    void post(const QString& text, Done done) override;
    static QUrl root();
};

// The social-network account: its sign-in form's name and password exchanged
// for an access token, then posts to the account's feed with that token. The
// account name goes under "facebookusername", the token into the secret store.
// The service's root is the setting "social/root" (by default the stand-in on
// 127.0.0.5 at the stand-in's port).
class SocialAccount : public share::AccountService {
public:
    SocialAccount();
    QString accountKey() const override { return QStringLiteral("facebookusername"); }
    bool isAuthorized() const override;
    void signIn(const QString& name, const QString& password, Done done) override;
    void signOut() override;
    void post(const QString& text, Done done) override;
    static QUrl root();
};

}  // namespace jl::sharing
