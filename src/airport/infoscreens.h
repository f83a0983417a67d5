#pragma once
#include <QPointer>
#include <memory>

#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

class AggregatedAirport;
class AirlineDetail;
class AirlineContactPoint;

// The address and codes of an airport of the current answer.
class AirportInfo : public ui::ViewController,
                    public ui::TableViewDataSource,
                    public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit AirportInfo(QObject* parent = nullptr);
    void setRec(std::shared_ptr<const AggregatedAirport> a) { rec_ = std::move(a); }
    std::shared_ptr<const AggregatedAirport> rec() const { return rec_; }
    ui::TableView* myTable() const { return myTable_; }

    void viewDidLoad() override;
    int numberOfSectionsInTableView(ui::TableView*) override { return 2; }
    int numberOfRowsInSection(ui::TableView*, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override {
        return p.section == 0 ? 80 : 44;
    }

private:
    std::shared_ptr<const AggregatedAirport> rec_;
    QPointer<ui::TableView> myTable_;
};

// The contact points of an airline: telephone, fax and web addresses by country
// or situation. A telephone row dials; a web row opens the web page screen.
class AirlineInfo : public ui::ViewController,
                    public ui::TableViewDataSource,
                    public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit AirlineInfo(QObject* parent = nullptr);
    void setAirline(std::shared_ptr<const AirlineDetail> a) { airline_ = std::move(a); }
    std::shared_ptr<const AirlineDetail> airline() const { return airline_; }
    ui::TableView* myTable() const { return myTable_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int numberOfSectionsInTableView(ui::TableView*) override;
    int numberOfRowsInSection(ui::TableView*, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;

    // The situation text of a point: its ContactingSituation, else the country
    // name of its CountryCode (null when neither gives one).
    static QString situationText(const AirlineContactPoint& point);

private:
    std::shared_ptr<const AirlineContactPoint> point(const ui::IndexPath& p) const;
    std::shared_ptr<const AirlineDetail> airline_;
    QPointer<ui::TableView> myTable_;
};

// An airport's general departure and arrival delays.
class DelayInfo : public ui::ViewController,
                  public ui::TableViewDataSource,
                  public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit DelayInfo(QObject* parent = nullptr);
    // The phone hands the airport with setAirport, the tablet with setRec.
    void setAirport(std::shared_ptr<const AggregatedAirport> a) { airport_ = std::move(a); }
    void setRec(std::shared_ptr<const AggregatedAirport> a) { rec_ = std::move(a); }
    std::shared_ptr<const AggregatedAirport> airport() const { return airport_; }
    std::shared_ptr<const AggregatedAirport> rec() const { return rec_; }
    ui::TableView* myTable() const { return myTable_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int numberOfSectionsInTableView(ui::TableView*) override;
    int numberOfRowsInSection(ui::TableView*, int) override { return 1; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;

private:
    // The descriptions of the present sections, departures first.
    QStringList descriptions() const;
    std::shared_ptr<const AggregatedAirport> rec_, airport_;
    QPointer<ui::TableView> myTable_;
};

}  // namespace jl
