#pragma once
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class QSettings;

namespace jl {

// The user-defaults store: a settings file under the configuration folder. Typed
// reads: an absent key reads as 0, false, an empty text or an invalid variant.
// Writes are kept in memory until synchronize() (or the store is closed).
class UserDefaults {
public:
    static UserDefaults& standard();
    // Points the shared store at another file (tests, --data-dir).
    static void setStandardPath(const QString& file);
    // Makes the shared store one in memory: nothing read, nothing written (a
    // session whose data folder was refused).
    static void setStandardInMemory();

    // An empty file name makes a store in memory only. A file larger than
    // kMaxFileBytes is not read: it is moved aside, kept, and the store starts
    // empty (in memory only when it cannot be moved).
    explicit UserDefaults(const QString& file);
    // The store's own file is a few KiB; the settings reader takes seconds over a
    // few MiB.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    ~UserDefaults();

    bool hasKey(const QString& key) const;
    QVariant objectForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;

    void setObject(const QString& key, const QVariant& value);
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void setDouble(const QString& key, double value) { setObject(key, value); }
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void setData(const QString& key, const QByteArray& value) { setObject(key, value); }
    void removeObject(const QString& key);

    bool synchronize();
    QString fileName() const;

private:
    mutable QMutex mutex_;
    std::unique_ptr<QSettings> settings_;  // none in memory
    QVariantMap memory_;
};

}  // namespace jl
