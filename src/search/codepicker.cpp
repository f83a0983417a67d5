/*
 * Runs a picker list that has two sources, the recent codes and a searchable reference table, with
 * recentView_ choosing between them for row counts, titles, footers and frames. Loading the view
 * reads the recents, makes the cursor and picks the opening mode; from then on the segmented
 * control switches modes. Typed text becomes patterns held by the cursor, and a reload of the
 * table makes them visible. Selecting a row lets the subclass write the choice and then pops the
 * screen. Frames are recomputed in setListFrame, by reason on the phone and by orientation, mode
 * and editing state on the tablet.
 */
#include "codepicker.h"

#include "core/codelookups.h"
#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "services/services.h"

namespace jl {

namespace {
// The lookup of a reusable cell and the making of a new one must use this same identifier:
// tableviewCellWithReuseIdentifier answers null for a different one.
const QString kCellIdent = QStringLiteral("ImageCodeAndText");
}

// Builds no views, because the subclass's virtual methods cannot be reached from a base
// constructor; viewDidLoad does that work. The services are held by reference and must outlive the
// picker.
CodePickerViewController::CodePickerViewController(Services& services, Family family,
                                                   QObject* parent)
    : ui::ViewController(parent), services_(services), family_(family) {}

RecentLists& CodePickerViewController::recents() const { return services_.recents(); }

CodePickerViewController::~CodePickerViewController() {
    // The pointers are guarded, so parts that are already destroyed are skipped. Those still alive
    // are detached, or they could call back into a picker whose subclass part is gone.
    if (myTableView_) {
        myTableView_->setDataSource(nullptr);
        myTableView_->setDelegate(nullptr);
    }
    if (mySearchBar_) mySearchBar_->setDelegate(nullptr);
    // On the phone the Recent/All control lives in the navigation bar while the
    // picker is on top and belongs to nobody once the bar lets it go.
    delete segment_.data();
}

// ---- building -------------------------------------------------------------------------

void CodePickerViewController::viewDidLoad() {
    // Has to come first: recentCount() reads the loaded list, and it decides the opening mode, the
    // segmented control and the footer below.
    loadRecents();
    if (!isTablet()) {
        ui::setBackgroundColor(view(), Qt::white);
        mview_ = new ui::View(QRect(0, 0, 320, 416), view());
        myTableView_ =
            new ui::TableView(QRect(0, 0, 320, 416), ui::TableView::Style::Plain, mview_);
    } else {
        myTableView_ =
            new ui::TableView(QRect(0, 44, 320, 416), ui::TableView::Style::Plain, view());
    }
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    // Made before the first reloadData, because the All list counts its rows through this cursor.
    makeCodes();

    const Words w = words();
    if (isTablet()) {
        const int stripY = tabletStripY(view()->height());
        if (stripY >= 0) {
            auto* strip =
                new ui::ImageView(QRect(0, stripY, 320, 11), QStringLiteral("pages.png"), view());
            ui::setTag(strip, kStripTag);
            // Sent behind its siblings so that it does not cover the list.
            strip->lower();
        }
        toolBar();  // decides the mode
    } else if (recentCount() > 0) {
        recentView_ = true;
        segment_ =
            new ui::SegmentedControl({tr_(QStringLiteral("Recent")), tr_(QStringLiteral("All"))});
        segment_->setGeometry(0, 5, 130, 30);
        segment_->setSegmentedControlStyle(ui::SegmentedControl::Style::Bar);
        if (tintsSegment()) segment_->setTintColor(ui::barTint());
        segment_->setSelectedSegmentIndex(0);
        segment_->addTarget([this] { changeListAction(); });
        navigationItem().titleView = segment_;
        setTitle(tr_(w.recentTitle));
    } else {
        recentView_ = false;
        setTitle(tr_(w.allTitle));
        ensureSearchBar();
        showSearchBar(true);
        mySearchBar_->becomeFirstResponder();
        // Set after the search bar takes the focus, since the start of editing sets a frame of its
        // own: 372 high on the phone, against 155 here.
        setListFrame(FrameReason::OpenAll);
    }
    navigationItemChanged();
    // With no recent codes getFooterView() answers null, and the list opens without a footer.
    myTableView_->setTableFooterView(getFooterView());
    myTableView_->reloadData();
    myTableView_->flashScrollIndicators();
}

// Besides building the bar, this sets the opening mode, the title and the list frame, so on the
// tablet it takes the place of the phone branches in viewDidLoad. It needs the table and the
// loaded recents to exist already.
ui::Toolbar* CodePickerViewController::toolBar() {
    const Words w = words();
    toolbar_ = new ui::Toolbar(QRect(0, 0, 320, 44), view());
    toolbar_->setTintColor(ui::barTint());
    QList<ui::BarButtonItem*> items;
    items << new ui::BarButtonItem(tr_(QStringLiteral("Back")), ui::BarButtonItem::Style::Bordered,
                                   [this] { backAction(); });
    items.last()->setCancelsOnEscape(true);
    items << ui::BarButtonItem::flexibleSpace();
    if (recentCount() > 0) {
        recentView_ = true;
        segment_ =
            new ui::SegmentedControl({tr_(QStringLiteral("Recent")), tr_(QStringLiteral("All"))});
        segment_->setGeometry(0, 5, 130, 30);
        segment_->setSegmentedControlStyle(ui::SegmentedControl::Style::Bar);
        segment_->setTintColor(ui::barTint());
        segment_->setSelectedSegmentIndex(0);
        segment_->addTarget([this] { changeListAction(); });
        items << new ui::BarButtonItem(segment_);
        setTitle(tr_(w.recentTitle));
    } else {
        recentView_ = false;
        auto* label = new ui::Label(QRect(0, 0, 150, 44));
        label->setFontSize(20, true);
        label->setTextColor(Qt::white);
        label->setTextAlignment(ui::TextAlignment::Left);
        label->setText(tr_(w.allTitle));
        items << new ui::BarButtonItem(label);
        setTitle(tr_(w.allTitle));
    }
    // The two flexible spaces share the free width, and the fixed one keeps the middle item away
    // from the right edge.
    items << ui::BarButtonItem::flexibleSpace();
    items << ui::BarButtonItem::fixedSpace(64);
    toolbar_->setItems(items);
    if (!recentView_) {
        ensureSearchBar();
        showSearchBar(true);
        mySearchBar_->becomeFirstResponder();
        setListFrame(FrameReason::OpenAll);
    } else {
        setListFrame(FrameReason::Recent);
    }
    return toolbar_;
}

// Creates the bar on first need and keeps it afterwards. A switch to Recent merely hides it, so
// its text and the cursor's patterns are still in force on return to All. On the phone mview_ must
// exist by now, as it is the parent; on the tablet the bar starts at y 44, under the toolbar.
void CodePickerViewController::ensureSearchBar() {
    if (mySearchBar_) return;
    QWidget* host = isTablet() ? view() : static_cast<QWidget*>(mview_);
    mySearchBar_ = new ui::SearchBar(QRect(0, isTablet() ? 44 : 0, 320, 44), host);
    mySearchBar_->setAutocorrectionEnabled(false);
    mySearchBar_->setAutocapitalizationType(ui::AutocapitalizationType::None);
    mySearchBar_->setPlaceholder(tr_(words().placeholder));
    mySearchBar_->setShowsCancelButton(true);
    mySearchBar_->setTintColor(ui::barTint());
    mySearchBar_->setDelegate(this);
}

void CodePickerViewController::showSearchBar(bool shown) {
    if (!mySearchBar_) return;
    mySearchBar_->setVisible(shown);
    if (shown) mySearchBar_->raise();
}

// Despite the name, the callers install this view as the table's footer, once the recent list has
// become empty. The label sits 150 down, so the text shows well below the top of the empty list.
QWidget* CodePickerViewController::getHeaderView() {
    auto* v = new ui::View(QRect(0, 0, 320, 200));
    auto* label = new ui::Label(QRect(0, 150, 320, 25), v);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFontSize(12);
    label->setTextColor(Qt::black);
    label->setText(recentView_ ? tr_(words().emptyList) : QString());
    ui::setTag(label, 1);
    return v;
}

QWidget* CodePickerViewController::getFooterView() {
    if (recentCount() == 0) return nullptr;
    auto* v = new ui::View(QRect(0, 0, 320, 30));
    auto* label = new ui::Label(QRect(0, 0, 320, 25), v);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFontSize(12);
    label->setTextColor(Qt::black);
    label->setText(recentView_ ? tr_(QStringLiteral("Swipe to delete")) : QString());
    ui::setTag(label, 1);
    return v;
}

ui::TableViewCell* CodePickerViewController::tableviewCellWithReuseIdentifier(
    const QString& identifier) {
    if (identifier != kCellIdent) return nullptr;
    auto* cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, identifier);
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::None);
    // Added before the subclass's labels, so that they are stacked above it.
    new ui::ImageView(QRect(5, 7, 50, 30), QStringLiteral("fbg.png"), cell->contentView());
    buildCell(cell);
    return cell;
}

// ---- frames ---------------------------------------------------------------------------

void CodePickerViewController::setListFrame(FrameReason reason) {
    if (!myTableView_) return;
    // The reason is ignored here. Each full height ends at the same bottom edge: upright 44 + 589
    // and 88 + 545 both give 633, sideways 44 + 652 and 88 + 608 both give 696, the y where
    // updateOrientation puts the strip. Only sideways editing of the All list is shorter, 288. In
    // the All list the top is 88, below the toolbar and the search bar.
    if (isTablet()) {
        int h;
        if (recentView_)
            h = isVertical_ ? 589 : 652;
        else
            h = isVertical_ ? 545 : (isEditing_ ? 288 : 608);
        myTableView_->setGeometry(0, recentView_ ? 44 : 88, 320, h);
        return;
    }
    QRect r;
    switch (reason) {
        case FrameReason::Recent:
            r = QRect(0, 0, 320, 416);
            break;
        case FrameReason::OpenAll:
            r = QRect(0, 44, 320, 155);
            break;
        case FrameReason::SegmentAll:
            r = QRect(0, 44, 320, phoneSegmentAllHeight());
            break;
        case FrameReason::Editing:
            // Together with the 44 of the search bar this fills the 416 of the container.
            r = QRect(0, 44, 320, 372);
            break;
        case FrameReason::SearchOrCancel:
            r = QRect(0, 44, 320, phoneSearchOrCancelHeight());
            break;
    }
    myTableView_->setGeometry(r);
}

// On the tablet the question also does the work: it records the orientation and lays the picker
// out before answering. isVertical_ must be set first, because updateOrientation reads it and
// ignores its own argument.
bool CodePickerViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    if (!isTablet()) return o == ui::InterfaceOrientation::Portrait;
    isVertical_ = ui::isPortrait(o);
    updateOrientation(o);
    return true;
}

void CodePickerViewController::updateOrientation(ui::InterfaceOrientation) {
    // A rotation puts the keyboard away. The orientation the pane gives the
    // picker before pushing it is no rotation: the search bar of a picker that
    // opens on every code keeps the editing it opened with, so that what is typed
    // searches.
    const bool onScreen = isViewLoaded() && view()->isVisible();
    if (onScreen && mySearchBar_ && mySearchBar_->isFirstResponder())
        mySearchBar_->resignFirstResponder();
    // Follows the resigning above, so that a sideways All list is measured with editing over: 608
    // high, not 288. The reason passed has no effect on the tablet.
    setListFrame(FrameReason::Recent);
    // There is no strip when tabletStripY() answered a negative y at load, as the airport picker
    // does for a trip editor.
    if (QWidget* strip = ui::viewWithTag(view(), kStripTag))
        strip->setGeometry(0, isVertical_ ? 633 : 696, 320, 11);
    popoverSize_ = isFromAddTrip_ ? QSize(320, 460) : QSize(320, isVertical_ ? 643 : 696);
}

void CodePickerViewController::backAction() {
    if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

// ---- modes ----------------------------------------------------------------------------

void CodePickerViewController::changeListAction() {
    if (!segment_) return;
    const Words w = words();
    if (segment_->selectedSegmentIndex() == 1) {
        recentView_ = false;
        setTitle(tr_(w.allTitle));
        ensureSearchBar();
        showSearchBar(true);
        mySearchBar_->becomeFirstResponder();
        setListFrame(FrameReason::SegmentAll);
        myTableView_->setTableFooterView(nullptr);
    } else {
        recentView_ = true;
        setTitle(tr_(w.recentTitle));
        showSearchBar(false);
        myTableView_->setNoResultsText(QString());
        setListFrame(FrameReason::Recent);
        // The control stays even after every recent row has been deleted, so Recent can be empty
        // here and then shows its explanation in place of the delete hint.
        myTableView_->setTableFooterView(recentCount() > 0 ? getFooterView() : getHeaderView());
    }
    myTableView_->reloadData();
    if (flashesAfterModeSwitch()) myTableView_->flashScrollIndicators();
}

// ---- table ----------------------------------------------------------------------------

int CodePickerViewController::numberOfRowsInSection(ui::TableView*, int) {
    return recentView_ ? recentCount() : allCount();
}

ui::TableViewCell* CodePickerViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                                   const ui::IndexPath& path) {
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(kCellIdent);
    if (!cell) cell = tableviewCellWithReuseIdentifier(kCellIdent);
    // A reused cell still carries the texts of its former row, so it is filled each time.
    fillCell(cell, path.row);
    return cell;
}

void CodePickerViewController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
    if (pickResignsSearchBar() && mySearchBar_ && mySearchBar_->isFirstResponder())
        mySearchBar_->resignFirstResponder();
    // The choice is written before the pop, so the screen underneath can read it when it comes
    // back.
    pickRow(path.row);
    popAfterPick();
}

void CodePickerViewController::popAfterPick() {
    if (!navigationController()) return;
    // The only pop without animation is that of a tablet picker not opened by a trip editor.
    navigationController()->popViewControllerAnimated(!isTablet() || isFromAddTrip_);
}

void CodePickerViewController::commitEditingStyle(ui::TableView* table, ui::EditingStyle style,
                                                  const ui::IndexPath& path) {
    if (!recentView_ || style != ui::EditingStyle::Delete) return;
    if (path.row < 0 || path.row >= recentCount()) return;
    // The data goes before the table row, so that the table finds the lower count when it asks
    // again. With a single recent code, row 0 passes the range check, the count falls to 0, and
    // the footer changes from the delete hint to the empty-list text.
    deleteRecentRow(path.row);
    table->deleteRowsAtIndexPaths({path}, ui::TableView::RowAnimation::Left);
    if (recentCount() == 0) {
        table->setTableFooterView(getHeaderView());
        table->reloadData();
    }
}

// ---- search bar -----------------------------------------------------------------------

void CodePickerViewController::setSearchPatterns(const QString& nameOrCity, const QString& code) {
    if (CodeSearchCursor* c = searchCursor()) {
        c->setSearchStr(nameOrCity);
        c->setSearchStrCode(code);
    }
}

// Answers 0 while there is no cursor, so the table may ask before makeCodes has run.
int CodePickerViewController::allCount() {
    CodeSearchCursor* c = searchCursor();
    return c ? c->getCount() : 0;
}

void CodePickerViewController::searchBarTextDidChange(ui::SearchBar*, const QString& text) {
    if (text.isEmpty())
        setSearchPatterns(QStringLiteral(""), QStringLiteral(""));
    else
        setSearchPatterns(QLatin1Char('%') + text + QLatin1Char('%'), text + QLatin1Char('%'));
    myTableView_->setNoResultsText(text.isEmpty() ? QString() : tr_(QStringLiteral("No results")));
    myTableView_->reloadData();
}

void CodePickerViewController::searchBarSearchButtonClicked(ui::SearchBar* bar) {
    // The keyboard goes first, so that the end of editing does not undo the frame.
    bar->resignFirstResponder();
    setListFrame(FrameReason::SearchOrCancel);
}

void CodePickerViewController::searchBarCancelButtonClicked(ui::SearchBar* bar) {
    bar->setText(QString());
    // Cleared here as well as in the bar, so the full list returns whether or not setText reports
    // a change. The picker stays in the All list.
    setSearchPatterns(QStringLiteral(""), QStringLiteral(""));
    myTableView_->setNoResultsText(QString());
    bar->resignFirstResponder();
    setListFrame(FrameReason::SearchOrCancel);
    myTableView_->reloadData();
    if (flashesAfterModeSwitch()) myTableView_->flashScrollIndicators();
}

void CodePickerViewController::searchBarTextDidBeginEditing(ui::SearchBar* bar) {
    // Set before the frame, because the tablet's height depends on it: sideways, the All list
    // shrinks from 608 to 288.
    isEditing_ = true;
    bar->setShowsCancelButton(true, true);
    setListFrame(FrameReason::Editing);
}

void CodePickerViewController::searchBarTextDidEndEditing(ui::SearchBar* bar) {
    bar->setShowsCancelButton(false, true);
    isEditing_ = false;
    // The phone gets the same 372 frame as at the start of editing, so a caller that wants another
    // height must set it after the bar has resigned. On the tablet the cleared flag brings back
    // the full height.
    setListFrame(FrameReason::Editing);
}

}  // namespace jl
