#pragma once
#include <QPointer>
#include <memory>

#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

class AggregatedAirport;
class Services;
class WeatherFeed;
class WeatherForecast;
namespace ui {
class ActivityIndicator;
class AlertView;
}  // namespace ui

// The weather the flight-data answer carries for an airport: the current
// temperature (degrees Fahrenheit, a tap toggles Celsius) and the forecast days.
class WeatherInfo : public ui::ViewController,
                    public ui::TableViewDataSource,
                    public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit WeatherInfo(QObject* parent = nullptr);
    // The phone hands the airport with setAirport, the tablet with setRec.
    void setAirport(std::shared_ptr<const AggregatedAirport> a) { airport_ = std::move(a); }
    void setRec(std::shared_ptr<const AggregatedAirport> a) { rec_ = std::move(a); }
    std::shared_ptr<const AggregatedAirport> airport() const { return airport_; }
    std::shared_ptr<const AggregatedAirport> rec() const { return rec_; }

    ui::TableView* myTable() const { return myTable_; }
    QWidget* topHeader() const { return topHeader_; }
    bool isTempF() const { return isTempF_; }
    void flipTemp();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int numberOfSectionsInTableView(ui::TableView*) override;
    int numberOfRowsInSection(ui::TableView*, int) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;

private:
    int days() const;
    QPointer<ui::TableView> myTable_;
    QPointer<QWidget> topHeader_;
    std::shared_ptr<const AggregatedAirport> airport_, rec_;
    bool isTempF_ = false;
};

// An airport's weather from the weather feed: the current temperature (a tap
// switches Celsius and Fahrenheit), one section per forecast day, and a credit
// row that opens the provider's site. The record is fetched on a worker thread
// unless one was fetched for the same point already.
class TWeatherInfo : public ui::ViewController,
                     public ui::TableViewDataSource,
                     public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit TWeatherInfo(Services& services, QObject* parent = nullptr);
    ~TWeatherInfo() override;

    void setRec(std::shared_ptr<const AggregatedAirport> a) { rec_ = std::move(a); }
    std::shared_ptr<const AggregatedAirport> rec() const { return rec_; }

    std::shared_ptr<WeatherForecast> weather() const { return weather_; }
    ui::TableView* myTable() const { return myTable_; }
    QWidget* topHeader() const { return topHeader_; }
    bool isTempF() const { return isTempF_; }
    void flipTemp();
    // The fetch's end (main thread): whether a record arrived.
    void didEndParseTemp(bool any);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int numberOfSectionsInTableView(ui::TableView*) override;
    int numberOfRowsInSection(ui::TableView*, int) override { return 1; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    double heightForHeaderInSection(ui::TableView*, int) override { return 44; }
    double heightForFooterInSection(ui::TableView*, int section) override;
    QWidget* viewForFooterInSection(ui::TableView*, int section) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;

private:
    WeatherFeed& feed() const { return feed_; }
    int days() const;
    void showTable();
    void fitTable();
    void setTemperatureLabel();
    QString temperatureText(const QString& value) const;

    std::shared_ptr<const AggregatedAirport> rec_;
    WeatherFeed& feed_;
    std::shared_ptr<WeatherForecast> weather_;
    QPointer<ui::TableView> myTable_;
    QPointer<QWidget> topHeader_;
    bool isTempF_ = false;
};

}  // namespace jl
