#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <string_view>

#include "platform/foundation/xmlreader.h"
#include "services/microblog/search.h"

namespace jl {

// Reads the microblog search feed (Atom) into Search records, one per entry.
// The reader keeps its list from one page to the next: with autoUpdate set the
// next page starts the list afresh, otherwise it adds the new page after the
// pages read before.
//
// Element names are matched as written, prefixes included ("twitter:source");
// only text inside an entry is kept. A run of character data (everything between
// two tags, entities included) is cleaned as one piece: line feeds and tabs
// become blanks, runs of eleven and then nine blanks one blank, a run of six
// blanks a paragraph break ("\n\n\t"), "<p>" goes and "</p>" becomes a line feed.
//
// One page at a time: the reader is not safe for two threads at once.
class SearchParserXml : private XmlHandler {
public:
    SearchParserXml();
    ~SearchParserXml() override;
    SearchParserXml(const SearchParserXml&) = delete;
    SearchParserXml& operator=(const SearchParserXml&) = delete;

    void setAutoUpdate(bool on) { autoUpdate_ = on; }
    bool autoUpdate() const { return autoUpdate_; }

    // A feed page holds 25 short posts; anything near this size is not a feed page.
    static constexpr qint64 kMaxFeedBytes = 4 * 1024 * 1024;

    // Reads a loaded feed page (SearchFeed loads them).
    void parseXMLData(const QByteArray& document);

    // A copy of the whole list (the records are shared).
    SearchList getsearchList() const { return searchList_; }

    // Reads a feed date: RFC 1123, RFC 850, ISO 8601 in UTC ("...T...Z"), ISO
    // 8601 with a blank (GMT), "Tue Jun 08 14:05:33 +0000 2010" and the C
    // library's asctime form, tried in that order; invalid when none fits.
    static QDateTime dateFromString(const QString& text);
    // The cleaning of one run of character data (see the class comment).
    static QString cleaned(QString piece);
    // Splits an author line "account (Display Name)" into its two names.
    static void splitAuthor(const QString& authorName, QString* userName, QString* userScreenName);

private:
    enum class Field {
        None,
        Id,
        Published,
        Updated,
        Title,
        Content,
        Source,
        Lang,
        Name,
        Uri,
    };

    void begin();
    void read(const QByteArray& document);
    void flushText();

    void startDocument() override;
    void startElement(std::string_view name, const XmlAttributes& attributes) override;
    void characters(std::string_view text) override;
    void endElement(std::string_view name) override;

    QString& collector(Field f);

    bool autoUpdate_ = false;
    SearchList searchList_;
    std::shared_ptr<Search> search_;  // the record under construction
    bool inEntry_ = false;
    Field collecting_ = Field::None;
    QByteArray pending_;  // the run of character data not cleaned yet

    // The per-entry collectors.
    QString id_, published_, updated_, title_, content_, source_, lang_, name_, uri_;
    QString linkType_, imageRel_, imageHref_, pageRel_, pageHref_;
    QString userName_, userScreenName_;
};

}  // namespace jl
