/*
 * Lists a search entry's fields as name and JSON value pairs, for showing or comparing its
 * contents. The list keeps the order written here, which a QJsonObject would not, as it sorts its
 * keys.
 */
#include "search.h"

#include <QTimeZone>

namespace jl {

QList<QPair<QString, QJsonValue>> inspectionFields(const Search& s) {
    // A null string becomes JSON null while an empty one stays "", so a field never set can be
    // told from a blank one.
    auto text = [](const QString& t) { return t.isNull() ? QJsonValue() : QJsonValue(t); };
    auto date = [](const QDateTime& d) {
        // Converted to UTC first because the Z is literal text: 14:30:00 at UTC+2 is written
        // 12:30:00Z.
        return d.isValid()
                   ? QJsonValue(d.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")))
                   : QJsonValue();
    };
    return {
        {QStringLiteral("entryId"), text(s.entryId)},
        {QStringLiteral("entryPublished"), date(s.entryPublishedDate)},
        {QStringLiteral("entryUpdated"), date(s.entryUpdated)},
        {QStringLiteral("entryTitle"), text(s.entryTitle)},
        {QStringLiteral("entryContent"), text(s.entryContent)},
        {QStringLiteral("entryLinkType"), text(s.entryLinkType)},
        {QStringLiteral("entryLinkImageRel"), text(s.entryLinkImageRel)},
        {QStringLiteral("entryLinkImageHref"), text(s.entryLinkImageHref)},
        {QStringLiteral("entryAlternateLinkRel"), text(s.entryAlternateLinkRel)},
        {QStringLiteral("entryAlternateLinkHref"), text(s.entryAlternateLinkHref)},
        {QStringLiteral("entryTwitterSource"), text(s.entryTwitterSource)},
        {QStringLiteral("entryTwitterLan"), text(s.entryTwitterLan)},
        {QStringLiteral("authorName"), text(s.authorName)},
        {QStringLiteral("authorUri"), text(s.authorUri)},
        {QStringLiteral("userName"), text(s.userName)},
        {QStringLiteral("userScreenName"), text(s.userScreenName)},
    };
}

}  // namespace jl
