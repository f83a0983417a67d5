#pragma once
#include <QString>
#include <functional>

namespace jl {

class AppDelegateState;
class LocalStore;
class RecentLists;

// The one-time import of the earlier version's database FlightHistory.sql (phone):
// its recent airlines and airports, its last query and its trips move into the
// user database, then the file goes.
//
// Everything the import writes into the user database is one transaction, which
// also records that the import happened; the earlier file is deleted only after
// that transaction committed. A file found again after a recorded import (a start
// killed before the deletion) is only deleted. A file that
// cannot be opened or read, or a write that fails, leaves the user database as it
// was and keeps the file for the next start.
//
// Without the file, the last query and its answer are restored from the newest
// row of the query history.
class EarlierVersionImport {
public:
    static constexpr const char* kFileName = "FlightHistory.sql";

    enum class Result {
        Restored,         // no earlier file: the newest history row became current
        Imported,         // carried over and deleted
        KeptUnreadable,   // the earlier file could not be opened or read; kept
        KeptWriteFailed,  // the user database refused a write; rolled back, file kept
    };

    // `restoreNewest`: what makes the newest stored query and its answer current
    // when there is no earlier file (the status service's restore).
    EarlierVersionImport(AppDelegateState& state, LocalStore& store, RecentLists& recents,
                         std::function<void()> restoreNewest)
        : state_(state),
          store_(store),
          recents_(recents),
          restoreNewest_(std::move(restoreNewest)) {}

    Result run();

    static QString path();

private:
    void restoreNewestHistory();
    // After the commit: the query record from the first history row, the file gone.
    void finish(const QString& file);

    AppDelegateState& state_;
    LocalStore& store_;
    RecentLists& recents_;
    std::function<void()> restoreNewest_;
};

}  // namespace jl
