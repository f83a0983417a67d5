#pragma once
#include "platform/ui/tableview.h"
#include "platform/ui/view.h"

namespace jl {

// A button that carries the position of the table row it stands in. Nothing in
// the application uses it; it belongs to the records of a full microblog client.
class MyCustomButton : public ui::Button {
    Q_OBJECT
public:
    explicit MyCustomButton(const ui::IndexPath& indexPath, QWidget* parent = nullptr)
        : ui::Button(ui::Button::Type::Custom, parent), indexPath_(indexPath) {}

    ui::IndexPath indexPath() const { return indexPath_; }
    void setIndexPath(const ui::IndexPath& p) { indexPath_ = p; }

private:
    ui::IndexPath indexPath_;
};

}  // namespace jl
