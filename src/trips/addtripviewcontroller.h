#pragma once
#include <functional>
#include <memory>

#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"

namespace jl {
class HistoryObj;

// The trip editor that files a flight into a trip. For now it shows the flight of
// the query it was opened on and a Done button that calls its opener back; the
// full editor comes with the trips side.
class AddTripViewController : public ui::ViewController {
    Q_OBJECT
public:
    explicit AddTripViewController(ui::TableView::Style style = ui::TableView::Style::Grouped,
                                   QObject* parent = nullptr);

    // The opener and what to call when the editor is done.
    void setTarget(QObject* target, std::function<void()> action) {
        target_ = target;
        action_ = std::move(action);
    }
    QObject* target() const { return target_; }
    ui::TableView::Style style() const { return style_; }
    void done();

    void viewDidLoad() override;

private:
    ui::TableView::Style style_;
    QObject* target_ = nullptr;
    std::function<void()> action_;
};

}  // namespace jl
