#pragma once
#include <sqlite3.h>
#include <QDateTime>
#include <QString>

namespace jl {

// The records of a full microblog client: a received and a sent direct message,
// a followed account with its latest post, a post with its author, a reply, an
// uploaded picture, an account's profile and a stored login row. Nothing in the
// application makes or reads them: the posts it shows come from the search feed
// (Search). They are plain values: counts, flags and identifiers are texts as
// the service writes them, dates are dates.

struct DirectMessages {
    QString directMessagesId;
    QString directMessagessenderId;
    QString directMessagestext;
    QDateTime directMessagescreatedAt;
    QString directMessagesSenderScreenName;
    QString senderProfileImageUrl;
};

struct DirectMessagesSent {
    QString directMessagesId;
    QString directMessagestext;
    QDateTime directMessagescreatedAt;
    QString recipientProfileImageUrl;
    QString directMessagesRecipientScreenName;
    QString directMessagesrecipientId;
};

// An account the user follows, then its latest post.
struct Friend {
    QString userId;
    QString userName;
    QString userScreenName;
    QString userLocation;
    QString userDescription;
    QString userProfileImageUrl;
    QString userUrl;
    QString userProtected;
    QString userFollowersCount;
    QString status;
    QDateTime createdAt;
    QString statusId;
    QString text;
    QString source;
    QString truncated;
    QString inReplyToStatusId;
    QString inReplyToUserId;
    QString favorited;
    QString inReplyToScreenName;
};

// A post, then its author.
struct User {
    QString status;
    QDateTime createdAt;
    QString statusId;
    QString text;
    QString source;
    QString truncated;
    QString inReplyToStatusId;
    QString inReplyToUserId;
    QString favorited;
    QString inReplyToScreenName;
    QString userId;
    QString userName;
    QString userScreenName;
    QString userLocation;
    QString userDescription;
    QString userProfileImageUrl;
    QString userUrl;
    QString userProtected;
    QString userFollowersCount;
};

struct Replies {
    QDateTime createdAt;
    QString statusId;
    QString text;
    QString userName;
    QString userId;
    QString userScreenName;
    QString userProfileImageUrl;
};

struct TwitPic {
    QString mediaId;
    QString mediaUrl;
};

struct UserDetails {
    QString userId;
    QString userName;
    QString userScreenName;
    QString userLocation;
    QString userDescription;
    QString userProfileImageUrl;
    QString userUrl;
    QString userProtected;
    QString userFollowerCount;
    QString userProfileBackGroundColor;
    QString userPofileTextColor;
    QString userProfileLinkColor;
    QString userProfileSideBarFillColor;
    QString userProfileSideBarBorderColor;
    QString userFriendsCount;
    QDateTime userCreatedAt;
    QString userFavoritesCount;
    QString userUtcOffset;
    QString userTimeJone;
    QString userProfileBackGroundImageUrl;
    QString userProfileBackGroundTitle;
    QString userStatusesCount;
    QDateTime statusCreatedAt;
    QString statusId;
    QString statusText;
    QString statusSource;
    QString statusTruncated;
    QString statusInReplyToStatusId;
    QString statusInReplyToUserId;
    QString statusFavorited;
    QString statusInReplyToScreenName;
};

// One stored account row of the table "log" (columns name and password), read
// when the record is made. The application never creates that table and never
// writes a password anywhere: a password found there would be kept in clear
// text by whatever wrote it, so nothing should. Without the table or without a
// row both texts are "UnKnown"; a NULL column reads as the empty text. The first
// row is read whatever the key (the table holds one account). The record does
// not own the database handle and never closes it.
class Login {
public:
    static inline const QString kUnknown = QStringLiteral("UnKnown");

    Login(int primaryKey, sqlite3* database);

    int primaryKey() const { return primaryKey_; }
    sqlite3* database() const { return database_; }
    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    QString password() const { return password_; }
    void setPassword(const QString& password) { password_ = password; }
    QString errorMessage() const { return errorMessage_; }
    bool dirty() const { return dirty_; }

private:
    QString name_;
    QString password_;
    int primaryKey_;
    QString errorMessage_;
    sqlite3* database_;  // not owned
    bool dirty_ = false;
};

}  // namespace jl
