#pragma once
#include <sqlite3.h>
#include <QList>
#include <QString>
#include <memory>

#include "platform/foundation/keyedarchive.h"

namespace jl {
namespace sql {
class Statement;
}

// Readers of the reference tables of staticdb.sql (allairportsdata, airlinecodes).
// The pickers list every matching row, so a record reads the rows in pages of
// kPageSize, starting kPageLead rows before the row asked for, and answers rows
// inside the held page without touching the database.
//
// A record made without a handle reads the shared store's reference database at
// each call. Texts read from NULL columns become "" (never a null text).
constexpr int kPageSize = 200;
constexpr int kPageLead = 100;

struct SearchableTable;

// The searchable list of one reference table, as the pickers read it: LIKE
// patterns, the number of matching rows, and the matching rows in code order,
// read in pages of kPageSize starting kPageLead rows before the row asked for.
// A row inside the held page is answered without touching the database.
class CodeSearchCursor {
public:
    virtual ~CodeSearchCursor() = default;

    // LIKE patterns: searchStr against the name columns, searchStrCode against the
    // code. "" (or a null text) means every row.
    void setSearchStr(const QString& s) { searchStr_ = s; }
    void setSearchStrCode(const QString& s) { searchStrCode_ = s; }
    const QString& searchStr() const { return searchStr_; }
    const QString& searchStrCode() const { return searchStrCode_; }
    bool searchUpdate() const { return searchUpdate_; }
    void setSearchUpdate(bool stale) { searchUpdate_ = stale; }

    // Number of rows matching the patterns (0 when the query fails); the next row
    // request reads a fresh page.
    int getCount();
    // Makes row `row` (0-based, in code order among the matches) the current one.
    // Answers whether the row exists; when it does not, the current values stay.
    bool getCurrentCell(int row);

protected:
    CodeSearchCursor(const SearchableTable& table, sqlite3* db, bool useShared)
        : table_(&table), db_(db), useShared_(useShared) {}
    sqlite3* db() const;

private:
    // Makes row `row` of the held page current; false when the page lacks it.
    virtual bool takeHeldRow(int row) = 0;
    // Replaces the held page with the rows the statement reads, numbered from
    // start + 1.
    virtual void holdPage(sql::Statement& rows, int start) = 0;
    // Whether the reference database carries the table's search grams.
    bool hasGrams(sqlite3* db);

    const SearchableTable* table_;
    sqlite3* db_ = nullptr;
    bool useShared_ = true;
    QString searchStr_, searchStrCode_;
    bool searchUpdate_ = false;
    sqlite3* gramsCheckedFor_ = nullptr;
    bool grams_ = false;
};

// One airport of the reference table, and the airport picker's searchable list.
// Archived with the airport's fields only (not the search state or the page).
class AirportCodes : public Archivable, public CodeSearchCursor {
public:
    static constexpr const char* kClassName = "AirportCodes";

    // One row of the held page; rowid is the row's 1-based position among all
    // matching rows.
    struct Entry {
        int rowid = 0;
        QString airportcode, airportname, city, country, latitude, longitude, faaCode, icaoCode,
            postalCode, StateCode, timeZone;
    };

    AirportCodes();
    explicit AirportCodes(sqlite3* staticdatabase);

    // The search patterns go against the name and the city (searchStr) and the
    // code (searchStrCode); see CodeSearchCursor.
    const QList<Entry>& currentList() const { return currentList_; }

    // Makes the airport of that code the current one. Answers whether the table
    // has it; when it does not, every field is cleared (null), so a reused record
    // never answers with the previous airport's data.
    bool getAirportDetails(const QString& airportCode);
    // The country name of an ISO country code, or a null text.
    static QString getCountryName(const QString& countryCode);
    static QString getCountryName(const QString& countryCode, sqlite3* staticdatabase);

    // The current airport.
    const QString& code() const { return code_; }
    const QString& desc() const { return desc_; }
    const QString& city() const { return city_; }
    const QString& country() const { return country_; }
    const QString& latitude() const { return latitude_; }
    const QString& longitude() const { return longitude_; }
    const QString& faaCode() const { return faaCode_; }
    const QString& icaoCode() const { return icaoCode_; }
    const QString& postalCode() const { return postalCode_; }
    const QString& StateCode() const { return stateCode_; }
    const QString& timeZone() const { return timeZone_; }
    void setCode(const QString& v) { code_ = v; }
    void setDesc(const QString& v) { desc_ = v; }
    void setCity(const QString& v) { city_ = v; }
    void setCountry(const QString& v) { country_ = v; }
    void setLatitude(const QString& v) { latitude_ = v; }
    void setLongitude(const QString& v) { longitude_ = v; }
    void setFaaCode(const QString& v) { faaCode_ = v; }
    void setIcaoCode(const QString& v) { icaoCode_ = v; }
    void setPostalCode(const QString& v) { postalCode_ = v; }
    void setStateCode(const QString& v) { stateCode_ = v; }
    void setTimeZone(const QString& v) { timeZone_ = v; }

    // Whether any airport is current (a lookup or a row request found one).
    bool isEmpty() const { return code_.isNull(); }
    void clear();

    QString archiveClassName() const override { return QString::fromLatin1(kClassName); }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<AirportCodes> fromCoder(KeyedDecoder& coder);

private:
    bool takeHeldRow(int row) override;
    void holdPage(sql::Statement& rows, int start) override;
    void take(const Entry& e);

    QString code_, desc_, city_, country_, latitude_, longitude_, faaCode_, icaoCode_, postalCode_,
        stateCode_, timeZone_;
    QList<Entry> currentList_;
    // The lookup by code, prepared on the first and kept for the next (a map
    // looks up hundreds in a row); prepared again for another database.
    std::shared_ptr<sql::Statement> details_;
    sqlite3* detailsDb_ = nullptr;
};

// The airline picker's searchable list of the airline table: the patterns go
// against the name (searchStr) and the code (searchStrCode).
class FlightCodes : public CodeSearchCursor {
public:
    struct Entry {
        int rowid = 0;
        QString code, desc;
    };

    FlightCodes();
    explicit FlightCodes(sqlite3* staticdatabase);

    const QList<Entry>& currentList() const { return currentList_; }

    const QString& code() const { return code_; }
    const QString& desc() const { return desc_; }
    void setCode(const QString& v) { code_ = v; }
    void setDesc(const QString& v) { desc_ = v; }

private:
    bool takeHeldRow(int row) override;
    void holdPage(sql::Statement& rows, int start) override;

    QString code_, desc_;
    QList<Entry> currentList_;
};

}  // namespace jl
