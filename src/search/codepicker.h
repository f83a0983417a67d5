#pragma once
#include <QPointer>
#include <QSize>
#include <QString>

#include "platform/ui/orientation.h"
#include "platform/ui/searchbar.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/tableview.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"
#include "platform/ui/viewcontroller.h"

namespace jl {
class CodeSearchCursor;
class RecentLists;
class Services;
}  // namespace jl

namespace jl {

// The machinery of the airport and airline pickers: a list that shows either the
// recently used codes (Recent) or every code of a reference table matching the
// search text (All), the segmented control that switches between them (present
// only when there were recent codes when the picker opened), the search bar of
// the All list, delete of a recent row, and the words under the list. The phone
// twin lives under its opener's navigation bar; the tablet twin draws its own
// toolbar and lays its list out by orientation.
//
// Subclasses supply what is particular to their table: the recent list (of the
// services' recent lists), the cursor over the reference table, the cells, what
// a pick writes.
class CodePickerViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::SearchBarDelegate {
    Q_OBJECT
public:
    enum class Family { Phone, Tablet };
    static constexpr int kStripTag = 100;

    ~CodePickerViewController() override;

    Family family() const { return family_; }
    bool isTablet() const { return family_ == Family::Tablet; }

    // Tablet: opened by a trip editor.
    void setIsFromAddTrip(bool on) { isFromAddTrip_ = on; }
    bool isFromAddTrip() const { return isFromAddTrip_; }
    bool isVertical() const { return isVertical_; }
    void setIsVertical(bool on) { isVertical_ = on; }
    bool isEditing() const { return isEditing_; }

    // ---- parts (tests read these)
    ui::TableView* myTableView() const { return myTableView_; }
    ui::SearchBar* mySearchBar() const { return mySearchBar_; }
    ui::SegmentedControl* segmentedControl() const { return segment_; }
    ui::Toolbar* toolbarView() const { return toolbar_; }
    QWidget* mview() const { return mview_; }
    bool recentView() const { return recentView_; }
    QSize contentSizeForViewInPopover() const { return popoverSize_; }

    // ---- actions
    void changeListAction();
    QWidget* getHeaderView();
    QWidget* getFooterView();
    ui::TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier);
    // Tablet.
    ui::Toolbar* toolBar();
    void backAction();
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void updateOrientation(ui::InterfaceOrientation o);

    // ---- life cycle
    void viewDidLoad() override;

    // ---- table
    int numberOfRowsInSection(ui::TableView*, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    bool canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override {
        return recentView_;
    }
    void commitEditingStyle(ui::TableView*, ui::EditingStyle, const ui::IndexPath&) override;

    // ---- search bar
    void searchBarTextDidChange(ui::SearchBar*, const QString& text) override;
    void searchBarSearchButtonClicked(ui::SearchBar*) override;
    void searchBarCancelButtonClicked(ui::SearchBar*) override;
    void searchBarTextDidBeginEditing(ui::SearchBar*) override;
    void searchBarTextDidEndEditing(ui::SearchBar*) override;

protected:
    CodePickerViewController(Services& services, Family family, QObject* parent);

    // The application's recent and favourite lists (the services').
    RecentLists& recents() const;

    struct Words {
        QString recentTitle, allTitle, placeholder, emptyList;
    };
    // Why the list frame is set (the phone's frames depend on it).
    enum class FrameReason { Recent, OpenAll, SegmentAll, Editing, SearchOrCancel };

    virtual Words words() const = 0;
    virtual void loadRecents() = 0;
    virtual int recentCount() const = 0;
    virtual void makeCodes() = 0;
    // The reference list that the "All" view searches (made by makeCodes).
    virtual CodeSearchCursor* searchCursor() const = 0;
    // Adds the kind's labels to a new cell; fills them for a row.
    virtual void buildCell(ui::TableViewCell* cell) = 0;
    virtual void fillCell(ui::TableViewCell* cell, int row) = 0;
    // Writes the row into the query or the trip flight.
    virtual void pickRow(int row) = 0;
    // Removes a recent row from the store and the loaded list.
    virtual void deleteRecentRow(int row) = 0;

    // Phone differences between the kinds.
    virtual int phoneSegmentAllHeight() const = 0;
    virtual int phoneSearchOrCancelHeight() const = 0;
    virtual bool flashesAfterModeSwitch() const = 0;
    virtual bool tintsSegment() const = 0;
    // Tablet: where the decorative strip goes when the view loads (its y), or
    // nothing (-1).
    virtual int tabletStripY(int viewHeight) const = 0;
    // Phone: the pick resigns the search bar first.
    virtual bool pickResignsSearchBar() const { return true; }

    void setListFrame(FrameReason reason);

private:
    void setSearchPatterns(const QString& nameOrCity, const QString& code);
    int allCount();
    void ensureSearchBar();
    void showSearchBar(bool shown);
    void popAfterPick();

    Services& services_;
    Family family_;
    QPointer<ui::TableView> myTableView_;
    QPointer<ui::SearchBar> mySearchBar_;
    QPointer<ui::SegmentedControl> segment_;
    QPointer<ui::Toolbar> toolbar_;
    QPointer<ui::View> mview_;
    bool recentView_ = true;
    bool isFromAddTrip_ = false;
    bool isVertical_ = false;
    bool isEditing_ = false;
    QSize popoverSize_;
};

}  // namespace jl
