/*
 * Turns the XML events of a feed page into finished records. A start tag selects the collector for
 * the text that follows, characters gathers raw bytes in pending_, and the next tag flushes them,
 * cleaned, into that collector. An end tag copies the collector into the record under
 * construction, and the end of the entry fills in the link and name fields and appends the record
 * to the list. Flushing has to come before a tag changes the state, or text would land in the
 * wrong field. Dates are read by DateScanner, which tries one pattern at a time against the whole
 * text.
 */
#include "searchparserxml.h"

#include <QTimeZone>
#include <array>
#include <optional>

#include "platform/foundation/clock.h"
#include "platform/foundation/logging.h"

namespace jl {

namespace {

// ---- dates -------------------------------------------------------------------

// A small reader for the date patterns of the feed. Qt cannot read zone names
// ("GMT", "PDT") nor two-digit years the way the feed writes them, so each
// pattern is matched field by field here. Letters and fields follow the Unicode
// date patterns; a blank in the pattern takes one or more blanks.
class DateScanner {
public:
    explicit DateScanner(const QString& text) : s_(text) {}

    // Walks the pattern and the text side by side and gives up at the first field that does not
    // fit. It resets the position itself, so one scanner can try several patterns in turn.
    std::optional<QDateTime> match(QStringView pattern) {
        // Day, month and year start at -1, so a pattern that lacks one of them ends in an invalid
        // date and no result; a missing time field counts as 0.
        int day = -1, month = -1, year = -1, hour = 0, minute = 0, second = 0;
        int offset = 0;  // seconds east of UTC
        qsizetype p = 0;
        pos_ = 0;
        while (p < pattern.size()) {
            const QChar c = pattern[p];
            if (c == QLatin1Char('\'')) {  // quoted literal
                const qsizetype end = pattern.indexOf(QLatin1Char('\''), p + 1);
                // A quote that is not closed makes the pattern unusable, so nothing matches it.
                if (end < 0) return std::nullopt;
                if (!literal(pattern.mid(p + 1, end - p - 1))) return std::nullopt;
                p = end + 1;
                continue;
            }
            if (!c.isLetter()) {
                if (c == QLatin1Char(' ')) {
                    if (!blanks()) return std::nullopt;
                } else if (!literal(pattern.mid(p, 1))) {
                    return std::nullopt;
                }
                ++p;
                continue;
            }
            // The length of the run of equal letters picks the form of a field: "MMM" gives 3 and
            // reads a month name, "MM" gives 2 and reads digits.
            qsizetype n = 1;
            while (p + n < pattern.size() && pattern[p + n] == c) ++n;
            p += n;
            bool ok = true;
            switch (c.toLatin1()) {
                case 'E':
                    ok = weekday();
                    break;
                case 'd':
                    // One digit is accepted for "dd" as well as for "d", so "8" and "08" both read
                    // as day 8.
                    ok = number(1, 2, &day);
                    break;
                case 'M':
                    ok = n >= 3 ? monthName(&month) : number(1, 2, &month);
                    break;
                case 'y':
                    if (n == 2) {
                        ok = number(2, 2, &year);
                        if (ok) year = pivotYear(year);
                    } else {
                        ok = number(4, 4, &year);
                    }
                    break;
                case 'H':
                    ok = number(1, 2, &hour);
                    break;
                case 'm':
                    ok = number(1, 2, &minute);
                    break;
                case 's':
                    ok = number(1, 2, &second);
                    break;
                case 'z':
                    ok = zoneName(&offset);
                    break;
                case 'Z':
                    // The numeric form goes first. When it fails it puts the position back, so
                    // zoneName starts at the same character.
                    ok = numericZone(&offset) || zoneName(&offset);
                    break;
                default:
                    ok = false;
            }
            if (!ok) return std::nullopt;
        }
        // Text left over after the last field rejects the pattern, so a longer date is not taken
        // for a shorter one.
        if (pos_ != s_.size()) return std::nullopt;
        const QDate date(year, month, day);
        const QTime time(hour, minute, second);
        // The field readers check digit counts and not ranges; a 31st of February or an hour of 25
        // is stopped here.
        if (!date.isValid() || !time.isValid()) return std::nullopt;
        // The offset counts seconds east of UTC, so it is subtracted: 14:05:33 at "-0700" has
        // offset -25200 and becomes 21:05:33 UTC.
        return QDateTime(date, time, Qt::UTC).addSecs(-offset);
    }

private:
    bool atEnd() const { return pos_ >= s_.size(); }

    // Letters match in either case, so a quoted 'T' also takes "t". The position moves forward on
    // a match and otherwise stays.
    bool literal(QStringView lit) {
        if (QStringView(s_).mid(pos_).startsWith(lit, Qt::CaseInsensitive)) {
            pos_ += lit.size();
            return true;
        }
        return false;
    }

    bool blanks() {
        const qsizetype start = pos_;
        while (!atEnd() && s_[pos_] == QLatin1Char(' ')) ++pos_;
        return pos_ > start;
    }

    // Reads at most maxDigits digits and leaves the rest for the next field. With too few digits
    // *out keeps its old value, but the position has already moved, so a caller that wants another
    // try must restore it.
    bool number(int minDigits, int maxDigits, int* out) {
        int v = 0, n = 0;
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give
        // nonsense; hence the limit to ASCII.
        while (!atEnd() && n < maxDigits && s_[pos_].isDigit() && s_[pos_].unicode() < 128) {
            v = v * 10 + (s_[pos_].unicode() - '0');
            ++pos_;
            ++n;
        }
        if (n < minDigits) return false;
        *out = v;
        return true;
    }

    // The result is empty when no letter stands here, and it points into s_, which must outlive
    // it.
    QStringView word() {
        const qsizetype start = pos_;
        while (!atEnd() && s_[pos_].isLetter() && s_[pos_].unicode() < 128) ++pos_;
        return QStringView(s_).mid(start, pos_ - start);
    }

    // Abbreviated or full English names (the reading is lenient about the length,
    // as the feed's own readers were).
    template <size_t N>
    static int nameIndex(QStringView w, const std::array<const char*, N>& full) {
        // Turns away the empty word too, so a missing name fails like an unknown one.
        if (w.size() < 3) return -1;
        for (size_t i = 0; i < N; ++i) {
            const QString name = QLatin1String(full[i]);
            // A name fits in full or as its first three letters: "Tue" and "Tuesday" are found,
            // "Tues" is not.
            if (w.compare(name, Qt::CaseInsensitive) == 0 ||
                (w.size() == 3 && w.compare(QStringView(name).left(3), Qt::CaseInsensitive) == 0))
                return int(i);
        }
        return -1;
    }

    bool weekday() {
        static constexpr std::array<const char*, 7> days = {
            "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
        return nameIndex(word(), days) >= 0;
    }

    bool monthName(int* month) {
        static constexpr std::array<const char*, 12> months = {
            "January", "February", "March",     "April",   "May",      "June",
            "July",    "August",   "September", "October", "November", "December"};
        // The index counts from 0 and QDate from 1: "Jun" is found at 5 and becomes month 6.
        const int i = nameIndex(word(), months);
        if (i < 0) return false;
        *month = i + 1;
        return true;
    }

    // Two-digit years fall within the 80 years before and the 20 after today.
    static int pivotYear(int yy) {
        const int now = Clock::now().date().year();
        // The year is first placed in the current century and then moved by 100 if needed. In
        // 2025, 10 stays 2010, 44 stays 2044, and 94 becomes 2094 and then 1994.
        int year = (now / 100) * 100 + yy;
        if (year >= now + 20) year -= 100;
        // Matters late in a century: in 2085, 03 becomes 2003, which is more than 80 years back,
        // and so moves to 2103.
        if (year < now - 80) year += 100;
        return year;
    }

    // "+hhmm", "-hh:mm", "+hh".
    bool numericZone(int* offset) {
        // Each failure below returns to this position, so that the caller can try another reading
        // of the same text.
        const qsizetype start = pos_;
        if (atEnd() || (s_[pos_] != QLatin1Char('+') && s_[pos_] != QLatin1Char('-'))) return false;
        const int sign = s_[pos_] == QLatin1Char('-') ? -1 : 1;
        ++pos_;
        int hours = 0, minutes = 0;
        const qsizetype digitsAt = pos_;
        if (!number(1, 2, &hours)) {
            pos_ = start;
            return false;
        }
        // Minutes are looked for after a two-digit hour. "+0530" and "+05:30" both give 5 * 3600 +
        // 30 * 60 = 19800, while "+5" ends after its one digit with 18000.
        if (pos_ - digitsAt == 2 && !atEnd()) {
            if (s_[pos_] == QLatin1Char(':')) ++pos_;
            if (!atEnd() && s_[pos_].isDigit() && !number(2, 2, &minutes)) {
                pos_ = start;
                return false;
            }
        }
        // Rejects offsets of 19 hours or more, so a year such as "+2010" does not pass for a zone.
        if (hours > 18 || minutes > 59) {
            pos_ = start;
            return false;
        }
        *offset = sign * (hours * 3600 + minutes * 60);
        return true;
    }

    // "GMT", "UTC", "UT", "Z", the North American zone abbreviations, and GMT or
    // UTC followed by a numeric offset.
    bool zoneName(int* offset) {
        const qsizetype start = pos_;
        // Takes the letters up to the first other character, so "GMT+02:00" leaves "GMT" here and
        // the position on the sign.
        const QString w = word().toString().toUpper();
        static const struct {
            const char* name;
            int hours;
        } known[] = {{"GMT", 0},  {"UTC", 0},  {"UT", 0},   {"Z", 0},    {"EST", -5}, {"EDT", -4},
                     {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
        for (const auto& k : known) {
            if (w != QLatin1String(k.name)) continue;
            *offset = k.hours * 3600;
            if ((w == QLatin1String("GMT") || w == QLatin1String("UTC")) && !atEnd()) {
                int extra = 0;
                // The numeric offset replaces the zero of the name: "GMT+02:00" gives 7200. If no
                // valid offset follows, the zero stands and the position stays after the name.
                if (numericZone(&extra)) *offset = extra;
            }
            return true;
        }
        pos_ = start;
        return false;
    }

    QString s_;
    qsizetype pos_ = 0;
};

bool named(std::string_view name, const char* wanted) { return name == std::string_view(wanted); }

}  // namespace

QDateTime SearchParserXml::dateFromString(const QString& text) {
    static constexpr const char16_t* kPatterns[] = {
        u"EEE, dd MMM yyyy HH:mm:ss zzz", u"EEEE, dd-MMM-yy HH:mm:ss zzz",
        u"yyyy-MM-dd'T'HH:mm:ss'Z'",      u"yyyy-MM-dd HH:mm:ss",
        u"EEE MMM dd HH:mm:ss Z yyyy",    u"EEE MMM d HH:mm:ss yyyy",
    };
    // match must use up the whole text, so blanks or line breaks around the date would make each
    // pattern fail.
    DateScanner scanner(text.trimmed());
    for (const char16_t* p : kPatterns)
        if (auto d = scanner.match(QStringView(p))) return *d;
    return {};
}

// The order of the steps matters. Line feeds and tabs become blanks first so that they count
// towards the runs, and the longer runs go before the shorter, or the step for six would cut up a
// run of eleven. Twenty blanks become one plus nine, then two. Seven blanks become a paragraph
// break and one blank. The line feeds put in by the later steps survive because the first step is
// over.
QString SearchParserXml::cleaned(QString piece) {
    piece.replace(QLatin1Char('\n'), QLatin1Char(' '));
    piece.replace(QLatin1Char('\t'), QLatin1Char(' '));
    piece.replace(QString(11, QLatin1Char(' ')), QStringLiteral(" "));
    piece.replace(QString(9, QLatin1Char(' ')), QStringLiteral(" "));
    piece.replace(QString(6, QLatin1Char(' ')), QStringLiteral("\n\n\t"));
    piece.remove(QStringLiteral("<p>"));
    piece.replace(QStringLiteral("</p>"), QStringLiteral("\n"));
    return piece;
}

void SearchParserXml::splitAuthor(const QString& authorName, QString* userName,
                                  QString* userScreenName) {
    // "account (Display Name)" gives "account " and "Display Name"; "a (b (c))" gives "a " and "b
    // ", since the second name stops at the next opening parenthesis.
    const qsizetype open = authorName.indexOf(QLatin1Char('('));
    // Without a parenthesis the whole line is the first name, and the second is empty but not
    // null.
    if (open < 0) {
        *userName = authorName;
        *userScreenName = QString(QLatin1String(""));
        return;
    }
    *userName = authorName.left(open);
    QString rest = authorName.mid(open + 1);
    const qsizetype further = rest.indexOf(QLatin1Char('('));
    if (further >= 0) rest.truncate(further);
    rest.remove(QLatin1Char(')'));
    *userScreenName = rest;
}

SearchParserXml::SearchParserXml() = default;
SearchParserXml::~SearchParserXml() = default;

// Clears what belongs to one page. The list is emptied under autoUpdate; otherwise the new records
// go after the old ones.
void SearchParserXml::begin() {
    inEntry_ = false;
    collecting_ = Field::None;
    pending_.clear();
    if (autoUpdate_) searchList_.clear();
}

void SearchParserXml::parseXMLData(const QByteArray& document) {
    begin();
    read(document);
}

// Entries that were complete before a document broke off stay in the list; the unfinished one is
// dropped.
void SearchParserXml::read(const QByteArray& document) {
    XmlReader reader(*this);
    reader.setMaxBytes(kMaxFeedBytes);
    if (!reader.parse(document))
        qCWarning(lcParse) << "microblog feed broke off:" << reader.errorMessage();
    // What a broken document left half-built is not kept.
    search_.reset();
    inEntry_ = false;
    collecting_ = Field::None;
    pending_.clear();
}

// Returns a reference, so that flushText can append to the collector in place.
QString& SearchParserXml::collector(Field f) {
    switch (f) {
        case Field::Id:
            return id_;
        case Field::Published:
            return published_;
        case Field::Updated:
            return updated_;
        case Field::Title:
            return title_;
        case Field::Content:
            return content_;
        case Field::Source:
            return source_;
        case Field::Lang:
            return lang_;
        case Field::Name:
            return name_;
        case Field::Uri:
            return uri_;
        case Field::None:
            break;
    }
    // Field::None needs something to refer to as well. A scratch string per thread serves, emptied
    // on each call so that nothing gathers in it.
    static thread_local QString none;
    none.clear();
    return none;
}

// Runs at the start of the document and again for each entry, so no text carries over from one
// post to the next.
void SearchParserXml::startDocument() {
    for (QString* s : {&id_, &published_, &updated_, &title_, &content_, &source_, &lang_, &name_,
                       &uri_, &linkType_, &imageRel_, &imageHref_, &pageRel_, &pageHref_})
        *s = QString(QLatin1String(""));
    // Null here, unlike the empty texts above: an entry without an author line passes null names
    // on to its record.
    userName_ = QString();
    userScreenName_ = QString();
}

// The text between two tags is cleaned as one piece once the next tag comes, so
// that the result does not depend on where the parser happened to cut the text
// (an entity such as "&lt;" arrives as a piece of its own).
void SearchParserXml::flushText() {
    // Two tags in a row have no text between them and leave the collectors as they are.
    if (pending_.isEmpty()) return;
    if (inEntry_ && collecting_ != Field::None) {
        // Decoding waits for the whole run, because a character of several UTF-8 bytes may arrive
        // split over two pieces. The result is appended, so text before and after a nested tag
        // ends up in one field.
        collector(collecting_) += cleaned(QString::fromUtf8(pending_));
        if (collecting_ == Field::Name) splitAuthor(name_, &userName_, &userScreenName_);
    }
    pending_.clear();
}

void SearchParserXml::characters(std::string_view text) {
    // The feed's own title, id and date use the same element names as an entry's; this test keeps
    // their text out.
    if (!inEntry_ || collecting_ == Field::None) return;  // outside entries: dropped
    pending_.append(text.data(), qsizetype(text.size()));
}

void SearchParserXml::startElement(std::string_view name, const XmlAttributes& attributes) {
    // Must come before collecting_ changes, since the waiting text belongs to the element that was
    // open until now.
    flushText();
    if (named(name, "entry")) {
        search_ = std::make_shared<Search>();
        startDocument();  // every collector empty again
        inEntry_ = true;
        collecting_ = Field::None;
        return;
    }
    static const struct {
        const char* name;
        Field field;
    } kCollected[] = {{"id", Field::Id},
                      {"published", Field::Published},
                      {"updated", Field::Updated},
                      {"title", Field::Title},
                      {"content", Field::Content},
                      {"twitter:source", Field::Source},
                      {"twitter:lang", Field::Lang},
                      {"name", Field::Name},
                      {"uri", Field::Uri}};
    // A tag that is not in the table leaves collecting_ alone, so the text inside markup nested in
    // a title still goes to the title. Outside an entry the field is set too, without effect,
    // since characters drops the text there.
    for (const auto& c : kCollected) {
        if (named(name, c.name)) {
            collecting_ = c.field;
            return;
        }
    }
    if (named(name, "link") && inEntry_) {
        const QString type = attributes.value("type");
        // Each link overwrites this, so the last one in the entry counts. The picture and page
        // fields below change with links of their own type.
        linkType_ = type.isNull() ? QString(QLatin1String("")) : type;
        auto attr = [&](const char* a) {
            const QString v = attributes.value(a);
            return v.isNull() ? QString(QLatin1String("")) : v;
        };
        if (type == QLatin1String("image/png")) {
            imageRel_ = attr("rel");
            imageHref_ = attr("href");
        } else if (type == QLatin1String("text/html")) {
            pageRel_ = attr("rel");
            pageHref_ = attr("href");
        }
    }
}

void SearchParserXml::endElement(std::string_view name) {
    flushText();
    // End tags of the feed's own elements stop here, as no record is under construction outside an
    // entry.
    if (!inEntry_ || !search_) return;
    Search& s = *search_;
    auto stop = [&](Field f) {
        if (collecting_ == f) collecting_ = Field::None;
    };
    if (named(name, "id")) {
        // A collector is emptied at the start of an entry and not at its end tag, so a repeated
        // element in one entry gives the joined text.
        s.entryId = id_;
        stop(Field::Id);
    } else if (named(name, "published")) {
        s.entryPublishedDate = dateFromString(published_);
        stop(Field::Published);
    } else if (named(name, "updated")) {
        s.entryUpdated = dateFromString(updated_);
        stop(Field::Updated);
    } else if (named(name, "title")) {
        s.entryTitle = title_;
        stop(Field::Title);
    } else if (named(name, "content")) {
        s.entryContent = content_;
        stop(Field::Content);
    } else if (named(name, "twitter:source")) {
        s.entryTwitterSource = source_;
        stop(Field::Source);
    } else if (named(name, "twitter:lang")) {
        s.entryTwitterLan = lang_;
        stop(Field::Lang);
    } else if (named(name, "name")) {
        s.authorName = name_;
        // An empty author line has empty names too, not none.
        splitAuthor(name_, &userName_, &userScreenName_);
        stop(Field::Name);
    } else if (named(name, "uri")) {
        s.authorUri = uri_;
        stop(Field::Uri);
    } else if (named(name, "entry")) {
        // An entry may hold several links in mixed order, so their fields are copied once the
        // entry is complete.
        s.entryLinkType = linkType_;
        s.entryAlternateLinkRel = pageRel_;
        s.entryLinkImageRel = imageRel_;
        s.entryAlternateLinkHref = pageHref_;
        s.entryLinkImageHref = imageHref_;
        s.userName = userName_;
        s.userScreenName = userScreenName_;
        // From here on the list holds the record as const; the reader gives up its own pointer and
        // can no longer change it.
        searchList_.append(std::move(search_));
        search_.reset();
        inEntry_ = false;
        collecting_ = Field::None;
    }
}

}  // namespace jl
