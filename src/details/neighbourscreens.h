#pragma once
#include <QStringList>
#include <QWidget>
#include <memory>

#include "platform/ui/viewcontroller.h"

namespace jl {
class FlightObject;
}

// Screens the detail screen opens that other parts of the application build
// later. Each shows its class name and what it was given, so every road through
// the detail screen leads somewhere.
namespace jl::details {

// Fills `view` with a plain pane: the class name and one line per given value.
void fillPlaceholder(QWidget* view, const QString& className, const QStringList& lines);

class NeighbourScreen : public ui::ViewController {
    Q_OBJECT
public:
    NeighbourScreen(const QString& className, const QStringList& lines, QObject* parent = nullptr)
        : ui::ViewController(parent), className_(className), lines_(lines) {}
    QString className() const { return className_; }
    QStringList lines() const { return lines_; }
    void viewDidLoad() override;

private:
    QString className_;
    QStringList lines_;
};

// The airport map pane of the detail screen (the 4.0 variant is FullMapView_4).
class FullMapView : public QWidget {
    Q_OBJECT
public:
    explicit FullMapView(const QRect& frame, QWidget* parent = nullptr);
    void setQzObj(std::shared_ptr<FlightObject> f) { qzObj_ = std::move(f); }
    // 0 the departure airport, 1 the flight path, 2 the arrival airport.
    void setSelectedSegment(int s) { selectedSegment_ = s; }
    int selectedSegment() const { return selectedSegment_; }
    void creatMap();
    virtual QString className() const { return QStringLiteral("FullMapView"); }

private:
    std::shared_ptr<FlightObject> qzObj_;
    int selectedSegment_ = 1;
};

class FullMapView_4 : public FullMapView {
    Q_OBJECT
public:
    using FullMapView::FullMapView;
    QString className() const override { return QStringLiteral("FullMapView_4"); }
};

}  // namespace jl::details
