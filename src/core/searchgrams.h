#pragma once
// The search grams of the reference tables: for each row of a searchable table,
// every run of one to kSearchGramLength characters of its name columns, and the
// first one to kSearchGramLength characters of its code, folded as SQLite's LIKE
// folds them (ASCII letters only; every other character stays as it is).
//
// The reference database carries them in two tables per searchable table T, made
// with it at build time (tools/refdata):
//   T_grams(gram, rid)      one row per gram of each row of T (rid: T's rowid)
//   T_gramcounts(gram, n)   how many rows of T have that gram
// T's rows are stored in code order, so rid order is code order.
//
// Header-only: the build tool that makes the tables uses it too.
#include <QSet>
#include <QString>
#include <QStringList>

namespace jl::searchgrams {

inline constexpr int kSearchGramLength = 3;

// The text in the case that LIKE ignores: ASCII letters in lower case.
inline QString fold(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

// The first n characters (code points) of a folded text.
inline QString leading(const QList<uint>& codePoints, qsizetype n) {
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), n);
}

// The grams of one row.
inline QSet<QString> gramsOfRow(const QString& code, const QStringList& names) {
    QSet<QString> grams;
    const QList<uint> c = fold(code).toUcs4();
    for (qsizetype n = 1; n <= kSearchGramLength && n <= c.size(); ++n) grams.insert(leading(c, n));
    for (const QString& name : names) {
        const QList<uint> t = fold(name).toUcs4();
        for (qsizetype i = 0; i < t.size(); ++i)
            for (qsizetype n = 1; n <= kSearchGramLength && i + n <= t.size(); ++n)
                grams.insert(
                    QString::fromUcs4(reinterpret_cast<const char32_t*>(t.constData() + i), n));
    }
    return grams;
}

// How a typed text is looked up: the gram to read and whether the gram alone
// decides (a text of up to kSearchGramLength characters is one gram; a longer
// one is looked for among the rows that have its first gram).
struct Lookup {
    QString gram;
    bool exact = false;
};
inline Lookup lookupOf(const QString& typed) {
    const QList<uint> t = fold(typed).toUcs4();
    if (t.size() <= kSearchGramLength) return {leading(t, t.size()), true};
    return {leading(t, kSearchGramLength), false};
}

}  // namespace jl::searchgrams
