#pragma once
#include <QString>

namespace jl {

// Where the application keeps its files.
//  documents: $XDG_DATA_HOME/jetlore (or --data-dir): the user's databases.
//  bundle:    the shipped read-only resources (string table, templates).
//  caches:    $XDG_CACHE_HOME/jetlore.
class Paths {
public:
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
