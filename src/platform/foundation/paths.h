#pragma once
#include <QList>
#include <QString>

namespace jl {

// Where the application keeps its files.
//  documents: $XDG_DATA_HOME/jetlore (or --data-dir): the user's databases.
//  bundle:    the shipped read-only resources (string table, templates).
//  caches:    $XDG_CACHE_HOME/jetlore.
//
// The documents and caches folders must be the user's own and private: one that
// another user owns or others may write in (they may have put files there) is
// refused. The session then runs in a private temporary folder of its own,
// removed when the process ends, and the refusal is kept for the start to tell.
class Paths {
public:
    struct Refusal {
        QString folder;  // the folder as given
        QString reason;  // why, for the message on stderr
        bool documents;  // the documents folder (else the caches folder)
    };
    // The refusals of the documents and caches folders now set (both are looked
    // at first).
    static QList<Refusal> refusals();

    static QString documents();
    static QString bundle();
    static QString caches();
    static QString config();  // $XDG_CONFIG_HOME/jetlore

    static void setDocuments(const QString& dir);
    static void setBundle(const QString& dir);
    static void setCaches(const QString& dir);
    static void setConfig(const QString& dir);

    static QString inDocuments(const QString& name);
    static QString inBundle(const QString& name);
};

}  // namespace jl
