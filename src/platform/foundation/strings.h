#pragma once
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace jl {

// The application's string table: keys to English texts, read from
// <bundle>/en.strings (the "key" = "value"; format). A key without an entry
// shows as itself.
//
// In keys mode (JETLORE_STRINGS=keys, or setKeysMode(true)) every key reads as
// itself and a format renders as the key followed by its arguments, separated by
// single spaces: "DelayedFormat1 1 15".
class StringTable {
public:
    static StringTable& shared();

    QString text(const QString& key) const;
    // Formats key's text with printf-style conversions (%@ %d %i %ld %u %f %.1f %s %%,
    // and positional %1$@), taking the arguments in order.
    QString format(const QString& key, const QVariantList& args) const;

    void setKeysMode(bool on) { keysMode_ = on; }
    bool keysMode() const { return keysMode_; }

    // Replaces the table (tests); load() reads the bundle's en.strings.
    void setEntries(QHash<QString, QString> entries) { entries_ = std::move(entries); }
    bool load(const QString& path);
    static QHash<QString, QString> parse(const QByteArray& data);
    static QString applyFormat(const QString& fmt, const QVariantList& args);

private:
    StringTable();
    QHash<QString, QString> entries_;
    bool keysMode_ = false;
};

inline QString tr_(const QString& key) { return StringTable::shared().text(key); }
template <typename... Args>
QString trf(const QString& key, Args&&... args) {
    return StringTable::shared().format(key, QVariantList{QVariant::fromValue(args)...});
}

}  // namespace jl
