#pragma once
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

namespace jl {

// One post of the microblog search feed, as the feed reader (SearchParserXml)
// builds it. A text whose element the entry lacks is null (absent); a link field
// whose link is missing is the empty text; a date that could not be read is
// invalid. Finished records are shared between the reader's list and the posts
// screen and are not changed any more.
class Search {
public:
    QDateTime feedUpdated;  // never filled by the reader
    QString entryId;
    QDateTime entryPublishedDate;
    QString entryAlternateLinkRel;   // the link of type text/html
    QString entryAlternateLinkHref;  // the post's web page
    QString entryTitle;              // the post's text, cleaned
    QString entryContent;
    QDateTime entryUpdated;
    QString entryLinkType;       // type of the entry's last link
    QString entryLinkImageRel;   // the link of type image/png
    QString entryLinkImageHref;  // the author's picture
    QString entryTwitterSource;
    QString entryTwitterLan;
    QString authorName;  // "account (Display Name)"
    QString authorUri;
    QString userName;        // authorName before the first "(" (with the blank before it)
    QString userScreenName;  // between the first and any further "(", without ")"
};

// The record's fields for inspection, in the order the inspect tool prints them:
// entryId, entryPublished, entryUpdated, entryTitle, entryContent, entryLinkType,
// entryLinkImageRel, entryLinkImageHref, entryAlternateLinkRel,
// entryAlternateLinkHref, entryTwitterSource, entryTwitterLan, authorName,
// authorUri, userName, userScreenName. Dates as "yyyy-MM-ddTHH:mm:ssZ" in UTC,
// absent values null.
QList<QPair<QString, QJsonValue>> inspectionFields(const Search& s);

using SearchPtr = std::shared_ptr<const Search>;
using SearchList = QList<SearchPtr>;

}  // namespace jl
