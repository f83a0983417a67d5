#pragma once
#include <sqlite3.h>
#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jl::sql {

class KeptStatement;
class Statement;

// An open SQLite connection. Move-only; closes on destruction.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file; a failed open leaves the connection closed (the half-made
    // handle is closed at once).
    static Connection open(const QString& path,
                           int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    static Connection openReadOnly(const QString& path) { return open(path, SQLITE_OPEN_READONLY); }

    sqlite3* handle() const { return db_; }
    bool isOpen() const { return db_ != nullptr; }
    explicit operator bool() const { return isOpen(); }
    // Finalizes the statements kept with the connection, then closes it.
    void close();

    // The statement of that text, prepared at its first use and kept with the
    // connection for the next ones; the lease hands it back reset, its parameters
    // unbound. While it is lent out, a lease of the same text prepares a statement
    // of its own. Kept statements are finalized before the connection closes (or is
    // replaced), so none outlives it. One thread at a time; a lease ends before the
    // connection closes. On a closed connection the lease's statement is not ok.
    KeptStatement keep(std::string_view sql);

private:
    struct Kept;
    sqlite3* db_ = nullptr;
    std::vector<std::unique_ptr<Kept>> kept_;
};

// Runs every statement of a text (no parameters). Returns false on the first error.
bool execScript(sqlite3* db, const char* sql, QString* error = nullptr);
// Whether a table of that name exists (any case).
bool hasTable(sqlite3* db, const QString& name);

// One prepared statement, finalized on destruction. A statement that does not
// prepare (or a null handle) is "not ok": binding does nothing and stepping
// answers SQLITE_MISUSE, so callers test ok() once and bail out.
// Parameters are bound by position (1-based) and copied at binding; columns are
// read by position (0-based).
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    explicit operator bool() const { return ok(); }
    sqlite3_stmt* handle() const { return stmt_; }

    // A null QString binds NULL.
    Statement& bind(int index, const QString& text);
    Statement& bind(int index, const char* text) { return bind(index, QString::fromUtf8(text)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, int value) { return bindInt(index, value); }
    Statement& bindInt(int index, qint64 value);
    Statement& bindBlob(int index, const QByteArray& bytes);  // a null array binds NULL
    Statement& bindNull(int index);

    // One step; answers SQLite's result code (SQLITE_ROW, SQLITE_DONE, SQLITE_CONSTRAINT...).
    int step();
    // Steps and answers whether a row is ready.
    bool next() { return step() == SQLITE_ROW; }
    // Steps to the end; true when it ended with SQLITE_DONE.
    bool run();
    void reset();
    void clearBindings();

    int columnCount() const;
    bool isNull(int column) const;
    // NULL reads as a null QString.
    QString text(int column) const;
    // NULL reads as "" (an empty, non-null text).
    QString textOrEmpty(int column) const;
    double real(int column) const;
    qint64 integer(int column) const;
    QByteArray blob(int column) const;  // NULL reads as a null array

    int lastResult() const { return last_; }

private:
    void finalize();
    sqlite3_stmt* stmt_ = nullptr;
    int last_ = SQLITE_OK;
};

// The use of a statement kept with its connection (Connection::keep): reset and
// unbound when the lease ends.
class KeptStatement {
public:
    ~KeptStatement() { end(); }
    KeptStatement(const KeptStatement&) = delete;
    KeptStatement& operator=(const KeptStatement&) = delete;

    Statement& operator*() { return *statement_; }
    Statement* operator->() { return statement_; }
    // Ends the lease before the end of its scope.
    void end();

private:
    friend class Connection;
    KeptStatement(Statement* kept, bool* lent) : statement_(kept), lent_(lent) {}
    explicit KeptStatement(Statement own);
    std::unique_ptr<Statement> own_;
    Statement* statement_ = nullptr;
    bool* lent_ = nullptr;
};

// A transaction: BEGIN at construction, ROLLBACK on destruction unless commit()
// succeeded. Nothing happens on a null handle. Inside another transaction on the
// same connection it is a savepoint of that one: commit() keeps its changes for
// the outer transaction to commit, rollback() undoes only its own.
class Transaction {
public:
    explicit Transaction(sqlite3* db, bool immediate = false);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isActive() const { return active_; }
    bool commit();
    void rollback();

private:
    sqlite3* db_;
    bool active_ = false;
    bool nested_ = false;
};

}  // namespace jl::sql
