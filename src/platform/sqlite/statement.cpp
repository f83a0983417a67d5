/*
 * Wraps SQLite's C handles in owning types, so that connections, prepared statements and
 * transactions are released on every way out. A Statement is prepared, bound, stepped and then
 * read, and a failure stays in it as a result code instead of being thrown. Connection::keep lends
 * out cached statements through a KeptStatement, whose end makes them available again. Such a
 * lease points into the connection's cache, so it must end before the connection closes.
 */
#include "platform/sqlite/statement.h"

#include "platform/foundation/logging.h"

#include <algorithm>
#include <utility>

namespace jl::sql {

// One cached statement and whether a lease is using it. Each sits behind its own unique_ptr, so
// the addresses a lease holds stay valid when the vector grows or the connection is moved.
struct Connection::Kept {
    std::string sql;
    Statement statement;
    bool lent = false;
};

Connection::Connection() = default;

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), kept_(std::move(other.kept_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        kept_ = std::move(other.kept_);
    }
    return *this;
}

Connection Connection::open(const QString& path, int flags) {
    Connection c;
    sqlite3* db = nullptr;
    const QByteArray name = path.toUtf8();
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);  // a failed open still hands out a handle to release
        return c;
    }
    c.db_ = db;
    return c;
}

void Connection::close() {
    // Finalized first, because sqlite3_close_v2 keeps a connection with unfinalized statements
    // alive until the last of them is gone.
    kept_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

KeptStatement Connection::keep(std::string_view sql) {
    for (const auto& k : kept_) {
        if (k->sql != sql) continue;
        // Already lent: rebinding or resetting it would disturb the other user, so the code below
        // prepares a private one.
        if (k->lent) break;
        k->lent = true;
        return KeptStatement(&k->statement, &k->lent);
    }
    Statement fresh(db_, sql);
    // A text that fails to prepare isn't kept, so a later call tries again, for instance once its
    // table exists. While one lease of a text is open, a second gets a statement of its own, and
    // the cache still holds a single entry for that text.
    if (!fresh ||
        std::any_of(kept_.begin(), kept_.end(), [&](const auto& k) { return k->sql == sql; }))
        return KeptStatement(std::move(fresh));
    kept_.push_back(std::make_unique<Kept>(Kept{std::string(sql), std::move(fresh), true}));
    return KeptStatement(&kept_.back()->statement, &kept_.back()->lent);
}

KeptStatement::KeptStatement(Statement own)
    : own_(std::make_unique<Statement>(std::move(own))), statement_(own_.get()) {}

void KeptStatement::end() {
    // A private statement has no lent flag and is finalized with own_; a second call to end also
    // stops here.
    if (!lent_) return;
    // Without the reset, a statement stopped at a row could keep its read transaction open.
    statement_->reset();
    statement_->clearBindings();
    *lent_ = false;
    lent_ = nullptr;
}

bool execScript(sqlite3* db, const char* sql, QString* error) {
    if (!db) {
        if (error) *error = QStringLiteral("no database");
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

bool hasTable(sqlite3* db, const QString& name) {
    Statement s(db,
                "select 1 from sqlite_master where type='table' and name=? collate nocase limit 1");
    if (!s) return false;
    s.bind(1, name);
    return s.next();
}

Statement::Statement(sqlite3* db, std::string_view sql) {
    if (!db) {
        last_ = SQLITE_MISUSE;
        return;
    }
    // The length is passed, so the text needs no terminating zero. Only its first statement is
    // compiled. An empty text gives SQLITE_OK but no statement, so ok() tells more than
    // lastResult() here.
    last_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    // Probes for missing tables fail to prepare by design: only a debug line.
    if (last_ != SQLITE_OK) qCDebug(lcStore) << "statement did not prepare:" << sqlite3_errmsg(db);
    if (last_ != SQLITE_OK) finalize();
}

Statement::~Statement() { finalize(); }

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), last_(other.last_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        finalize();
        stmt_ = std::exchange(other.stmt_, nullptr);
        last_ = other.last_;
    }
    return *this;
}

void Statement::finalize() {
    if (!stmt_) return;
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

Statement& Statement::bind(int index, const QString& text) {
    if (!stmt_) return *this;
    if (text.isNull()) return bindNull(index);
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone on
    // return.
    last_ = sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                              SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, double value) {
    if (stmt_) last_ = sqlite3_bind_double(stmt_, index, value);
    return *this;
}

Statement& Statement::bindInt(int index, qint64 value) {
    if (stmt_) last_ = sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bindBlob(int index, const QByteArray& bytes) {
    if (!stmt_) return *this;
    if (bytes.isNull()) return bindNull(index);
    last_ = sqlite3_bind_blob64(stmt_, index, bytes.constData(),
                                static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (stmt_) last_ = sqlite3_bind_null(stmt_, index);
    return *this;
}

int Statement::step() {
    last_ = stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE;
    // A constraint violation is not logged; the caller sees it in the result code.
    if (stmt_ && last_ != SQLITE_ROW && last_ != SQLITE_DONE && last_ != SQLITE_CONSTRAINT)
        qCWarning(lcStore) << "statement failed:" << sqlite3_errmsg(sqlite3_db_handle(stmt_));
    return last_;
}

bool Statement::run() {
    int rc;
    while ((rc = step()) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

void Statement::reset() {
    if (stmt_) sqlite3_reset(stmt_);
}

void Statement::clearBindings() {
    if (stmt_) sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

bool Statement::isNull(int column) const {
    return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QString Statement::text(int column) const {
    if (isNull(column)) return {};
    // The text is fetched before its length, since the fetch may convert the value to UTF-8 and so
    // change the byte count.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? QString::fromUtf8(p, n) : QString();
}

QString Statement::textOrEmpty(int column) const {
    QString t = text(column);
    return t.isNull() ? QStringLiteral("") : t;
}

double Statement::real(int column) const {
    return stmt_ ? sqlite3_column_double(stmt_, column) : 0.0;
}

qint64 Statement::integer(int column) const {
    return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

QByteArray Statement::blob(int column) const {
    if (isNull(column)) return {};
    const void* p = sqlite3_column_blob(stmt_, column);
    const int n = sqlite3_column_bytes(stmt_, column);
    if (!p) return QByteArray("");  // a zero-length blob
    return QByteArray(static_cast<const char*>(p), n);
}

Transaction::Transaction(sqlite3* db, bool immediate) : db_(db) {
    if (!db_) return;
    // Autocommit is off inside a transaction, where SQLite refuses another BEGIN, so a savepoint
    // is opened instead; immediate then has no effect.
    nested_ = sqlite3_get_autocommit(db_) == 0;
    active_ = execScript(db_, nested_     ? "SAVEPOINT jl_nested"
                              : immediate ? "BEGIN IMMEDIATE"
                                          : "BEGIN");
}

Transaction::~Transaction() { rollback(); }

bool Transaction::commit() {
    if (!active_) return false;
    // On failure active_ stays true, so the destructor still rolls back.
    if (!execScript(db_, nested_ ? "RELEASE jl_nested" : "COMMIT")) return false;
    active_ = false;
    return true;
}

void Transaction::rollback() {
    if (!active_) return;
    // ROLLBACK TO undoes the changes but leaves the savepoint open, and RELEASE then removes it.
    // Savepoints of this one name can nest, as SQLite picks the innermost.
    execScript(db_, nested_ ? "ROLLBACK TO jl_nested; RELEASE jl_nested" : "ROLLBACK");
    active_ = false;
}

}  // namespace jl::sql
