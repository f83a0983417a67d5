/*
 * Fills a login record from one query at construction; a failed statement and an empty result end
 * alike, in the kUnknown texts.
 */
#include "accountrecords.h"

#include "platform/sqlite/statement.h"

namespace jl {

Login::Login(int primaryKey, sqlite3* database) : primaryKey_(primaryKey), database_(database) {
    sql::Statement st(database, "SELECT name,password FROM log");
    if (st.ok() && st.next()) {
        name_ = st.textOrEmpty(0);
        password_ = st.textOrEmpty(1);
    } else {
        name_ = kUnknown;
        password_ = kUnknown;
    }
    dirty_ = false;
}

}  // namespace jl
