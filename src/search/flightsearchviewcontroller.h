#pragma once
#include <memory>

#include "search/codepicker.h"

namespace jl {
class FlightCodes;
class TripFlight;

// The airline picker: recent airlines, or every airline of the reference table
// whose code begins with the search text or whose name contains it. A pick writes
// the airline into the current query or into a trip flight, and nothing else.
class FlightSearchViewController : public CodePickerViewController {
    Q_OBJECT
public:
    explicit FlightSearchViewController(Services& services, QObject* parent = nullptr)
        : FlightSearchViewController(services, Family::Phone, parent) {}
    ~FlightSearchViewController() override;

    void setCobj(std::shared_ptr<TripFlight> f) { cobj_ = std::move(f); }
    std::shared_ptr<TripFlight> cobj() const { return cobj_; }
    FlightCodes* codes() const { return codes_.get(); }

    void viewWillAppear(bool animated) override;

protected:
    FlightSearchViewController(Services& services, Family family, QObject* parent);

    Words words() const override;
    void loadRecents() override;
    int recentCount() const override;
    void makeCodes() override;
    CodeSearchCursor* searchCursor() const override;
    void buildCell(ui::TableViewCell* cell) override;
    void fillCell(ui::TableViewCell* cell, int row) override;
    void pickRow(int row) override;
    void deleteRecentRow(int row) override;
    int phoneSegmentAllHeight() const override { return 170; }
    int phoneSearchOrCancelHeight() const override { return 328; }
    bool flashesAfterModeSwitch() const override { return false; }
    bool tintsSegment() const override { return false; }
    int tabletStripY(int viewHeight) const override { return viewHeight + 33; }
    bool pickResignsSearchBar() const override { return !isTablet(); }

private:
    std::shared_ptr<TripFlight> cobj_;
    std::unique_ptr<FlightCodes> codes_;
};

// The tablet's airline picker.
class FlightSearchViewIPad : public FlightSearchViewController {
    Q_OBJECT
public:
    explicit FlightSearchViewIPad(Services& services, QObject* parent = nullptr)
        : FlightSearchViewController(services, Family::Tablet, parent) {}
};

}  // namespace jl
