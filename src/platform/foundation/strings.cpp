/*
 * Turns a strings file into a hash of keys and texts and fills the texts' placeholders with
 * arguments. The shared table is built on first use: its constructor reads the mode from the
 * environment, then load() hands the file's bytes to parse() and keeps the result. Lookups go
 * through text(), and format() passes what text() finds to applyFormat(). When the file cannot be
 * opened the table stays empty and keys are shown in place of texts.
 */
#include "strings.h"

#include <QFile>

#include "paths.h"

namespace jl {

StringTable& StringTable::shared() {
    static StringTable table;
    return table;
}

StringTable::StringTable() {
    keysMode_ = qEnvironmentVariable("JETLORE_STRINGS") == QLatin1String("keys");
    load(Paths::inBundle(QStringLiteral("en.strings")));
}

bool StringTable::load(const QString& path) {
    QFile f(path);
    // A file that cannot be opened leaves the current entries as they were; one that can replaces
    // them all rather than adding to them.
    if (!f.open(QIODevice::ReadOnly)) return false;
    entries_ = parse(f.readAll());
    return true;
}

QString StringTable::text(const QString& key) const {
    if (keysMode_) return key;
    auto it = entries_.constFind(key);
    return it == entries_.constEnd() ? key : it.value();
}

QString StringTable::format(const QString& key, const QVariantList& args) const {
    if (keysMode_) {
        QString out = key;
        for (const QVariant& a : args) out += QLatin1Char(' ') + a.toString();
        return out;
    }
    return applyFormat(text(key), args);
}

namespace {

// Reads one quoted string starting at data[i] == '"'; advances i past the closing quote.
bool readQuoted(const QString& s, qsizetype& i, QString& out) {
    // On success i stands just past the closing quote. Without an opening quote i does not move;
    // without a closing one it ends at the end of the text, and out holds what was read so far.
    if (i >= s.size() || s[i] != QLatin1Char('"')) return false;
    ++i;
    out.clear();
    const QChar* const d = s.constData();
    while (i < s.size()) {
        // The letters up to the next quote or backslash, in one piece.
        qsizetype end = i;
        while (end < s.size() && d[end] != QLatin1Char('"') && d[end] != QLatin1Char('\\')) ++end;
        out.append(QStringView(d + i, end - i));
        i = end;
        if (i >= s.size()) break;
        const QChar c = d[i++];
        if (c == QLatin1Char('"')) return true;
        if (i >= s.size()) {
            out += c;  // a backslash at the very end
            break;
        }
        const QChar e = d[i++];
        switch (e.unicode()) {
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            default:
                // Covers the escaped quote and backslash, which stand for themselves; another
                // letter is kept without its backslash.
                out += e;
                break;
        }
    }
    return false;
}

void skipSpaceAndComments(const QString& s, qsizetype& i) {
    const QChar* const d = s.constData();
    const qsizetype n = s.size();
    while (i < n) {
        const char16_t c = d[i].unicode();
        // ASCII blanks are told by value, tab to carriage return and the space, so the slower
        // Unicode test runs only for characters above 127.
        if ((c >= u'\t' && c <= u'\r') || c == u' ' || (c > 127 && d[i].isSpace())) {
            ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && d[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            // A block comment that is never closed takes the rest of the text with it.
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == u'/' && i + 1 < n && d[i + 1] == u'/') {
            const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
            continue;
        }
        break;
    }
}

}  // namespace

// Reads entries until the text ends, and a key given twice keeps its last value. A key with no "="
// is passed over: "a"; "b" = "B"; yields b alone.
QHash<QString, QString> StringTable::parse(const QByteArray& data) {
    QHash<QString, QString> result;
    const QString s = QString::fromUtf8(data);
    qsizetype i = 0;
    while (true) {
        skipSpaceAndComments(s, i);
        if (i >= s.size()) break;
        QString key, value;
        if (!readQuoted(s, i, key)) {
            // Skip a malformed line.
            qsizetype end = s.indexOf(QLatin1Char(';'), i);
            if (end < 0) break;
            i = end + 1;
            continue;
        }
        skipSpaceAndComments(s, i);
        if (i < s.size() && s[i] == QLatin1Char('=')) {
            ++i;
            skipSpaceAndComments(s, i);
            // A value that is missing or never closed ends the parsing; the entries read before it
            // are kept.
            if (!readQuoted(s, i, value)) break;
            result.insert(key, value);
        }
        skipSpaceAndComments(s, i);
        // The semicolon may be absent: the next entry is then read from where this one ended.
        if (i < s.size() && s[i] == QLatin1Char(';')) ++i;
    }
    return result;
}

// Copies fmt to the output and replaces each conversion on the way. Arguments go straight to the
// output and are not scanned again, so a percent sign inside one stays as it is.
QString StringTable::applyFormat(const QString& fmt, const QVariantList& args) {
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 >= fmt.size()) {
            out += c;
            break;
        }
        if (fmt[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        // Positional argument: %2$@
        int position = -1;
        qsizetype k = j;
        while (k < fmt.size() && fmt[k].isDigit()) ++k;
        // Digits are a position only when "$" follows. In "%2$@" the 2 becomes index 1 and j moves
        // on to "@"; in "%5d" j stays, and the 5 is read below as a width.
        if (k > j && k < fmt.size() && fmt[k] == QLatin1Char('$')) {
            position = fmt.mid(j, k - j).toInt() - 1;
            j = k + 1;
        }
        // Flags, width and precision.
        int precision = -1;
        // Flags and width are read past without effect: "%05d" with 7 gives "7".
        while (j < fmt.size() && (fmt[j] == QLatin1Char('-') || fmt[j] == QLatin1Char('0') ||
                                  fmt[j] == QLatin1Char('+') || fmt[j] == QLatin1Char(' ')))
            ++j;
        while (j < fmt.size() && fmt[j].isDigit()) ++j;
        if (j < fmt.size() && fmt[j] == QLatin1Char('.')) {
            qsizetype p = ++j;
            while (j < fmt.size() && fmt[j].isDigit()) ++j;
            // A point with no digits after it gives precision 0, so "%.f" shows no decimals, while
            // no point at all leaves -1 and 'f' then uses 6.
            precision = fmt.mid(p, j - p).toInt();
        }
        while (j < fmt.size() && (fmt[j] == QLatin1Char('l') || fmt[j] == QLatin1Char('h') ||
                                  fmt[j] == QLatin1Char('q')))
            ++j;
        if (j >= fmt.size()) {
            // The text ended inside a conversion, so what there is of it is shown as written.
            out += fmt.mid(i);
            break;
        }
        QChar conv = fmt[j];
        // A positional conversion does not advance the running count: in "%2$@ %@" the second one
        // takes the first argument. An index past the list gives an empty variant, shown as 0 for
        // a number and as nothing for a text.
        int index = position >= 0 ? position : next++;
        QVariant arg = index < args.size() ? args[index] : QVariant();
        switch (conv.unicode()) {
            case 'd':
            case 'i':
            case 'u':
                out += QString::number(arg.toLongLong());
                break;
            case 'f':
                out += QString::number(arg.toDouble(), 'f', precision < 0 ? 6 : precision);
                break;
            case '@':
            case 's':
                out += arg.toString();
                break;
            default:
                // An unknown conversion is copied as written but has still used up its argument:
                // "%x %d" with 1 and 2 gives "%x 2".
                out += fmt.mid(i, j - i + 1);
                break;
        }
        i = j;
    }
    return out;
}

}  // namespace jl
