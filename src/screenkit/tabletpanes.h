#pragma once
#include <QPointer>
#include <QString>

class QWidget;

namespace jl {

namespace ui {
class BarButtonItem;
class NavigationController;
class ViewController;
}  // namespace ui

// What a tablet screen asks of the two-pane shell (shell/mainviewcontroller.h
// implements it): the panes' navigation controllers to push onto, the view the
// panes lie in, the flight's details on the right pane, the search pane in a
// popover, and the map of the last result list of each kind. Screens reach the
// running shell through TabletPanes::current() and never name the shell itself.
class TabletPanes {
public:
    // The shell of the running application, or none (a screen shown on its own).
    static TabletPanes* current();

    virtual ui::NavigationController* leftNavbar() const = 0;
    virtual ui::NavigationController* rightNavbar() const = 0;
    // The root of the right pane (the trips pane).
    virtual ui::ViewController* rightRoot() const = 0;
    // The view the panes are laid out in.
    virtual QWidget* contentView() = 0;

    // Shows the application's selected flight in the detail screen on the right
    // pane, over the stored map of the current query's kind when there is one.
    virtual void loadFlightDetails() = 0;
    // The search pane in a popover from a toolbar button (portrait).
    virtual void showSearchPanePopover(ui::BarButtonItem* from) = 0;
    // Keeps the map of a new result list for a query kind (0 by flight, 1 by
    // route, 2 by airport) and drawing variant (fourOh: the 4.0 maps); it replaces
    // the one before and stays with the shell.
    virtual void keepResultMap(int statusQuery, bool fourOh, ui::ViewController* map) = 0;

    // Closes the popovers of a screen that has any (dismissAllPopOvers).
    static void dismissPopoversOf(ui::ViewController* screen);

protected:
    TabletPanes() = default;
    ~TabletPanes() = default;
    // Makes this the running shell for as long as its object lives.
    void becomeCurrent(QObject* self);
};

// The class name of a screen without its namespace ("ByRouteMapView_4"): what the
// panes show is told apart by it.
QString screenClassName(const QObject* screen);

}  // namespace jl
