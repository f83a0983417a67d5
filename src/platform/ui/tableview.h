#pragma once
#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <compare>
#include <map>
#include <vector>

#include "view.h"

class QScrollBar;
class QTimer;

namespace jl::ui {

class ImageView;
class TableView;

// A row of a table: its section and its row within the section.
struct IndexPath {
    int section = 0;
    int row = 0;
    static IndexPath forRow(int row, int section) { return IndexPath{section, row}; }
    bool isValid() const { return section >= 0 && row >= 0; }
    auto operator<=>(const IndexPath&) const = default;
    bool operator==(const IndexPath&) const = default;
};
inline IndexPath noIndexPath() { return IndexPath{-1, -1}; }

// One row's view. Screens add their own subviews to contentView() (found again
// by tag when the cell is reused) or use the built-in labels of the style.
class TableViewCell : public QWidget {
    Q_OBJECT
public:
    enum class Style { Default, Value1, Value2, Subtitle };
    enum class AccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
    enum class SelectionStyle { None, Blue, Gray };
    enum class EditingStyle { None, Delete, Insert };

    explicit TableViewCell(Style style = Style::Default, const QString& reuseIdentifier = QString(),
                           QWidget* parent = nullptr);

    QString reuseIdentifier() const { return reuseIdentifier_; }
    Style style() const { return style_; }

    // The area that holds the row's content: the cell minus the accessory, the
    // separator and, while editing, the delete control.
    QWidget* contentView() const { return contentView_; }
    // Made on first use; Value1/Value2/Subtitle show detailTextLabel beside or below.
    Label* textLabel();
    Label* detailTextLabel();
    ImageView* imageView();
    bool hasTextLabel() const { return textLabel_ != nullptr; }

    void setAccessoryType(AccessoryType t);
    AccessoryType accessoryType() const { return accessory_; }
    // A custom accessory view replaces the accessory type's drawing; the cell owns it.
    void setAccessoryView(QWidget* v);
    QWidget* accessoryView() const { return accessoryView_; }
    void setSelectionStyle(SelectionStyle s) { selectionStyle_ = s; }
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setBackgroundColor(const QColor& c);
    // Images drawn over the whole row (plain tables) in place of the background
    // colour, and in place of the selection colour while selected or highlighted.
    void setBackgroundImage(const QString& name);
    void setSelectedBackgroundImage(const QString& name);
    QString backgroundImage() const { return backgroundImage_; }
    QString selectedBackgroundImage() const { return selectedBackgroundImage_; }

    // Selected and highlighted cells show the selection colour and their labels
    // turn to their highlighted colour (white).
    void setSelected(bool selected, bool animated = false);
    bool isSelected() const { return selected_; }
    void setHighlighted(bool highlighted, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    bool isEditing() const { return editing_; }

    // Called when the table hands the cell out again from its reuse queue.
    virtual void prepareForReuse() {}

    TableView* tableView() const { return table_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    virtual void layoutSubviews();
    // Labels of the content view that reach past its right edge (the room the
    // accessory takes) are narrowed to end at it.
    void narrowContentToEdge();

private:
    friend class TableView;
    enum class GroupPosition { Single, Top, Middle, Bottom };
    void applyHighlight();
    void setEditingState(bool editing);
    QRect editingControlRect() const;
    int accessoryWidth() const;

    Style style_;
    QString reuseIdentifier_;
    QWidget* contentView_;
    Label* textLabel_ = nullptr;
    Label* detailTextLabel_ = nullptr;
    ImageView* imageView_ = nullptr;
    QPointer<QWidget> accessoryView_;
    AccessoryType accessory_ = AccessoryType::None;
    SelectionStyle selectionStyle_ = SelectionStyle::Blue;
    QColor background_ = Qt::white;
    QString backgroundImage_, selectedBackgroundImage_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    bool pressed_ = false;
    QPoint pressPos_;
    // How far a press must move sideways to be a swipe.
    static constexpr int kSwipeDistance = 24;
    // Set by the table when it lays the cell out.
    QPointer<TableView> table_;
    bool grouped_ = false;
    GroupPosition position_ = GroupPosition::Single;
    QColor separator_;
    bool separatorShown_ = true;
};

using EditingStyle = TableViewCell::EditingStyle;

// What a table shows. Rows are asked for only while they are visible.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView*) { return 1; }
    virtual int numberOfRowsInSection(TableView*, int section) = 0;
    // Return a cell from dequeueReusableCellWithIdentifier, or a new one; the table
    // owns it.
    virtual TableViewCell* cellForRowAtIndexPath(TableView*, const IndexPath&) = 0;
    virtual QString titleForHeaderInSection(TableView*, int section) { return {}; }
    virtual QString titleForFooterInSection(TableView*, int section) { return {}; }
    // Rows that may be deleted (delete button on hover, the Delete key, edit mode).
    virtual bool canEditRowAtIndexPath(TableView*, const IndexPath&) { return false; }
    // The user confirmed the delete: remove the row from the data, then call
    // deleteRowsAtIndexPaths (or reloadData).
    virtual void commitEditingStyle(TableView*, EditingStyle, const IndexPath&) {}
};

// How a table looks and what a tap does. Heights of -1 (automaticDimension) take
// the table's defaults.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual double heightForRowAtIndexPath(TableView*, const IndexPath&);
    // Custom section views: asked for while the section is visible, the table owns
    // what it gets (return a new view, or the one returned last time). Give them a
    // height with heightForHeaderInSection / heightForFooterInSection.
    virtual QWidget* viewForHeaderInSection(TableView*, int section) { return nullptr; }
    virtual double heightForHeaderInSection(TableView*, int section) { return -1; }
    virtual QWidget* viewForFooterInSection(TableView*, int section) { return nullptr; }
    virtual double heightForFooterInSection(TableView*, int section) { return -1; }
    virtual void didSelectRowAtIndexPath(TableView*, const IndexPath&) {}
    virtual void didDeselectRowAtIndexPath(TableView*, const IndexPath&) {}
    virtual EditingStyle editingStyleForRowAtIndexPath(TableView*, const IndexPath&) {
        return EditingStyle::Delete;
    }
    // The user's scrolling (wheel, keys) has come to rest: a moment has passed
    // since its last step. Scrolls made by code do not count.
    virtual void scrollViewDidEndDecelerating(TableView*) {}
};

// A scrolling list of rows in sections, plain or grouped. Only the rows in view
// have cell widgets; cells leaving the view go to a reuse queue per identifier
// and come back through dequeueReusableCellWithIdentifier, so a table of
// thousands of rows holds about a screenful of cells.
//
// Deleting a row: the phone's swipe is a "Delete" button shown while the mouse
// is over an editable row, and the Delete (or Backspace) key acts on the selected
// row or, without one, on the row under the mouse. In edit mode (setEditing)
// editable rows show a delete control at their left that reveals the button.
class TableView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Style { Plain, Grouped };
    enum class ScrollPosition { None, Top, Middle, Bottom };
    enum class RowAnimation { None, Fade, Right, Left, Top, Bottom, Middle };
    enum class SeparatorStyle { None, SingleLine };
    static constexpr double automaticDimension = -1;

    TableView(const QRect& frame, Style style, QWidget* parent = nullptr);
    explicit TableView(Style style = Style::Plain, QWidget* parent = nullptr);
    ~TableView() override;

    Style style() const { return style_; }
    void setDataSource(TableViewDataSource* d) { dataSource_ = d; }
    void setDelegate(TableViewDelegate* d) { delegate_ = d; }
    TableViewDataSource* dataSource() const { return dataSource_; }
    TableViewDelegate* delegate() const { return delegate_; }

    void setRowHeight(double h) { rowHeight_ = h; }
    double rowHeight() const { return rowHeight_; }

    // Asks the data source again for everything and lays out the visible rows.
    void reloadData();
    void reloadSections(const QList<int>& sections, RowAnimation animation = RowAnimation::None);
    void reloadRowsAtIndexPaths(const QList<IndexPath>& paths,
                                RowAnimation animation = RowAnimation::None);
    // The data source has already removed (inserted) the rows.
    void deleteRowsAtIndexPaths(const QList<IndexPath>& paths,
                                RowAnimation animation = RowAnimation::None);
    void insertRowsAtIndexPaths(const QList<IndexPath>& paths,
                                RowAnimation animation = RowAnimation::None);

    TableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;

    // Visible rows only: cellForRowAtIndexPath is nullptr for a row out of view.
    TableViewCell* cellForRowAtIndexPath(const IndexPath& path) const;
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    IndexPath indexPathForCell(const TableViewCell* cell) const;
    // Point in the table's own coordinates; noIndexPath() when no row is there.
    IndexPath indexPathForRowAtPoint(const QPoint& point) const;
    // Rectangles in content coordinates (y from the top of the table's content).
    QRect rectForRowAtIndexPath(const IndexPath& path) const;
    QRect rectForHeaderInSection(int section) const;
    QRect rectForFooterInSection(int section) const;
    // The section view shown now (the delegate's or the table's title view).
    QWidget* headerViewForSection(int section) const;
    QWidget* footerViewForSection(int section) const;

    // Selection by code does not call the delegate.
    void selectRowAtIndexPath(const IndexPath& path, bool animated,
                              ScrollPosition position = ScrollPosition::None);
    void deselectRowAtIndexPath(const IndexPath& path, bool animated);
    IndexPath indexPathForSelectedRow() const { return selected_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsSelection() const { return allowsSelection_; }

    void scrollToRowAtIndexPath(const IndexPath& path, ScrollPosition position, bool animated);
    QPoint contentOffset() const;
    void setContentOffset(const QPoint& offset, bool animated = false);
    QSize contentSize() const { return QSize(viewport()->width(), contentHeight_); }
    void setScrollEnabled(bool on);
    bool isScrollEnabled() const { return scrollEnabled_; }
    // Shows the scroll indicator for a moment.
    // The thin indicator over the rows shows while the user scrolls and for a
    // moment after a flash, then goes; never while the rows fit, never for a
    // scroll made by code.
    void flashScrollIndicators();
    bool isScrollIndicatorShown() const;

    // A short line shown near the top while the table has no rows at all (for a
    // search that matched nothing); empty: none.
    void setNoResultsText(const QString& text);
    QString noResultsText() const { return noResultsText_; }

    void setEditing(bool editing, bool animated = false);
    bool isEditing() const { return editing_; }
    // The delete button while it shows (hover, edit mode), else nullptr.
    QPushButton* deleteConfirmationButton() const;
    IndexPath deleteConfirmationIndexPath() const { return deletePath_; }

    // Views above the first and below the last section; the table owns them and
    // deletes the one it held when another is set.
    void setTableHeaderView(QWidget* v);
    QWidget* tableHeaderView() const { return tableHeader_; }
    void setTableFooterView(QWidget* v);
    QWidget* tableFooterView() const { return tableFooter_; }

    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const;
    void setSeparatorColor(const QColor& c);
    QColor separatorColor() const { return separatorColor_; }
    void setSeparatorStyle(SeparatorStyle s);

    // Cells that exist now: in view plus in the reuse queues.
    int cellWidgetCount() const;
    // How many times the table has asked its data source for a row's cell.
    int cellRequests() const { return cellRequests_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    friend class TableViewCell;
    struct Section {
        int rows = 0;
        int headerY = 0, headerH = 0;
        int footerY = 0, footerH = 0;
        // Whether the header's and footer's heights are measured from their titles
        // (the delegate gave none): they follow the table's width.
        bool headerMeasured = false, footerMeasured = false;
        QString headerTitle, footerTitle;
        std::vector<int> rowY;  // rows + 1 entries, content coordinates
    };

    void init();
    void computeMetrics();
    void remeasureTitles();
    void layoutVisible();
    void layoutAll();
    void updateScrollRange();
    void enqueue(TableViewCell* cell);
    void placeCell(TableViewCell* cell, const IndexPath& path);
    // Makes `v` a child of the viewport that paints (see the definition).
    void adopt(QWidget* v);
    QWidget* makeSectionView(int section, bool header);
    void releaseSectionViews();
    void deleteRetiredViews();
    int cellX() const;
    int cellWidth() const;
    int defaultHeaderHeight(const Section& s, int index, bool header) const;
    void shiftSelection(const QList<IndexPath>& paths, int direction);

    // From the cells.
    void cellPressed(TableViewCell* cell, const QPoint& pos);
    void cellReleased(TableViewCell* cell, bool inside);
    void cellSwiped(TableViewCell* cell);
    void cellEntered(TableViewCell* cell);
    void cellLeft(TableViewCell* cell);
    QPushButton* ensureDeleteButton();
    void showDeleteButton(IndexPath path);
    void hideDeleteButton();
    void commitDelete(IndexPath path);
    bool canDelete(const IndexPath& path) const;

    Style style_;
    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    double rowHeight_ = 44;
    std::vector<Section> sections_;
    int contentHeight_ = 0;
    int tableHeaderH_ = 0;

    std::map<IndexPath, TableViewCell*> visible_;
    QHash<QString, QList<TableViewCell*>> reuse_;
    std::map<int, QPointer<QWidget>> headerViews_;
    std::map<int, QPointer<QWidget>> footerViews_;
    std::vector<QPointer<QWidget>> retiring_;
    QPointer<QWidget> tableHeader_;
    QPointer<QWidget> tableFooter_;

    IndexPath selected_ = noIndexPath();
    IndexPath pressed_ = noIndexPath();
    IndexPath hovered_ = noIndexPath();
    IndexPath deletePath_ = noIndexPath();
    QPointer<QPushButton> deleteButton_;  // made at the first swipe
    QWidget* indicator();                 // made on first use
    void placeIndicator();
    QWidget* indicator_ = nullptr;
    QTimer* indicatorTimer_ = nullptr;
    QTimer* settleTimer_ = nullptr;  // made at the first user scroll
    void userScrolled();
    QString noResultsText_;
    Label* noResults_ = nullptr;
    void updateNoResults();
    bool allowsSelection_ = true;
    bool scrollEnabled_ = true;
    bool editing_ = false;
    bool inLayout_ = false;
    int cellRequests_ = 0;
    QColor separatorColor_;
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
};

}  // namespace jl::ui
