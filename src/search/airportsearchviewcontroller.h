#pragma once
#include <memory>

#include "search/codepicker.h"

namespace jl {
class AirportCodes;
class TripFlight;

// The airport picker: recent airports, or every airport of the reference table
// whose code begins with the search text or whose name or city contains it. A pick
// writes the airport into the current query (AirportType 0: the departure, else
// the arrival) or into a trip flight (AirportType 0: its arrival airport, the D
// fields; else its departure airport), sets the application's city and country,
// and takes the query's time window from the hour at the query's departure airport.
class AirportSearchViewController : public CodePickerViewController {
    Q_OBJECT
public:
    explicit AirportSearchViewController(Services& services, QObject* parent = nullptr)
        : AirportSearchViewController(services, Family::Phone, parent) {}
    ~AirportSearchViewController() override;

    void setAirportType(int t) { airportType_ = t; }
    int AirportType() const { return airportType_; }
    void setCurrFlight(std::shared_ptr<TripFlight> f) { currFlight_ = std::move(f); }
    std::shared_ptr<TripFlight> currFlight() const { return currFlight_; }
    AirportCodes* codes() const { return codes_.get(); }

protected:
    AirportSearchViewController(Services& services, Family family, QObject* parent);

    Words words() const override;
    void loadRecents() override;
    int recentCount() const override;
    void makeCodes() override;
    CodeSearchCursor* searchCursor() const override;
    void buildCell(ui::TableViewCell* cell) override;
    void fillCell(ui::TableViewCell* cell, int row) override;
    void pickRow(int row) override;
    void deleteRecentRow(int row) override;
    int phoneSegmentAllHeight() const override { return 155; }
    int phoneSearchOrCancelHeight() const override { return 416; }
    bool flashesAfterModeSwitch() const override { return true; }
    bool tintsSegment() const override { return true; }
    int tabletStripY(int viewHeight) const override {
        return isFromAddTrip() ? -1 : viewHeight - 11;
    }

private:
    int airportType_ = 0;
    std::shared_ptr<TripFlight> currFlight_;
    std::unique_ptr<AirportCodes> codes_;
};

// The tablet's airport picker: its own toolbar, layout by orientation.
class AirportSearchViewIPad : public AirportSearchViewController {
    Q_OBJECT
public:
    explicit AirportSearchViewIPad(Services& services, QObject* parent = nullptr)
        : AirportSearchViewController(services, Family::Tablet, parent) {}
};

}  // namespace jl
