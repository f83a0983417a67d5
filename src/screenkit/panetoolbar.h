#pragma once
#include <QPointer>

#include "platform/ui/toolbar.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

// The toolbar of a screen on the tablet's right pane: its title, "Trips" back to
// the pane's root for the screens above it, and in portrait (where the shell hides
// the search pane) "Jetlore", which offers the search pane in a popover.
class PaneToolbar : public ui::Toolbar {
    Q_OBJECT
public:
    PaneToolbar(ui::ViewController* screen, const QString& title, bool backToRoot, QWidget* parent);

    void setPortrait(bool portrait);
    bool isPortrait() const { return portrait_; }
    ui::BarButtonItem* searchItem() const { return searchItem_; }
    ui::BarButtonItem* tripsItem() const { return tripsItem_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildItems();
    QPointer<ui::ViewController> screen_;
    QString title_;
    bool backToRoot_;
    bool portrait_ = false;
    QPointer<ui::BarButtonItem> searchItem_;
    QPointer<ui::BarButtonItem> tripsItem_;
};

}  // namespace jl
