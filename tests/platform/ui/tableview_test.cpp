/*
 * Exercises a table view against small data sources: how few cells it makes, where it puts rows,
 * headers and footers, and how selection, deletion, scrolling and accessories behave. A source
 * hands out cells by asking the table for a queued one first, making one if there is none, and
 * then filling it through a tagged label. Tests install the source, call reloadData, act through
 * events or the table's methods, and compare geometry, texts, pixels or the source's own records.
 * Most expected positions are sums of a 44-point default row, a 320 by 416 table and, in grouped
 * style, 10-point margins. The last tests use a cell on its own, without a table, to check how its
 * content area and labels are laid out.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "platform/ui/tableview.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

using namespace jl::ui;

namespace {

// A list of named rows, one section, cells made once per identifier and filled by tag.
struct ListSource : TableViewDataSource, TableViewDelegate {
    QStringList names;
    QSet<QString> locked;  // rows that cannot be deleted
    // Raised when a cell is created, not when one is dequeued, so it measures how well the table
    // reuses cells.
    int made = 0;
    // -1 equals no row index, so no row gets a checkmark until this is set.
    int checked = -1;
    QList<IndexPath> selections;
    QList<IndexPath> commits;

    int numberOfRowsInSection(TableView*, int) override { return int(names.size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& p) override {
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            ++made;
            cell = new TableViewCell(TableViewCell::Style::Default, "Row");
            auto* label = new Label(QRect(10, 0, 200, 43), cell->contentView());
            setTag(label, 1);
        }
        // Filled on every call, not just at creation: a dequeued cell still carries the text of
        // the row it showed last. The accessory below is set in both directions for the same
        // reason, or an old checkmark would travel to another row.
        viewWithTag<Label>(cell, 1)->setText(names[p.row]);
        cell->setAccessoryType(p.row == checked ? TableViewCell::AccessoryType::Checkmark
                                                : TableViewCell::AccessoryType::None);
        return cell;
    }
    bool canEditRowAtIndexPath(TableView*, const IndexPath& p) override {
        return !locked.contains(names[p.row]);
    }
    void commitEditingStyle(TableView* table, EditingStyle style, const IndexPath& p) override {
        // A failed ASSERT returns from this method at once, so neither the list nor the table is
        // touched for another editing style.
        ASSERT_EQ(style, EditingStyle::Delete);
        commits.append(p);
        // The name goes before the table is told, so whatever count or cell the table asks for
        // while deleting matches the list without that row.
        names.removeAt(p.row);
        table->deleteRowsAtIndexPaths({p}, TableView::RowAnimation::Left);
    }
    void didSelectRowAtIndexPath(TableView*, const IndexPath& p) override { selections.append(p); }

    static QString shown(TableViewCell* cell) { return viewWithTag<Label>(cell, 1)->text(); }
};

QStringList numbered(int n) {
    QStringList list;
    for (int i = 0; i < n; ++i) list.append(QStringLiteral("Row %1").arg(i));
    return list;
}

// The texts of the visible rows, top to bottom.
QStringList visibleTexts(TableView* table) {
    QStringList texts;
    // Asks the table, not the source, for each cell, so the texts are those of the cells on show
    // and no new cell is made by this helper through the source directly.
    for (const IndexPath& p : table->indexPathsForVisibleRows())
        texts.append(ListSource::shown(table->cellForRowAtIndexPath(p)));
    return texts;
}

struct Screen {
    Window window{Window::phoneSize()};
    // A child of the window, which deletes it; nothing here deletes it separately.
    TableView* table;
    explicit Screen(TableView::Style style = TableView::Style::Plain) {
        table = new TableView(QRect(0, 0, 320, 416), style, &window);
        window.makeKeyAndVisible();
    }
    // A click at a point of the row as the user would make it.
    void clickRow(const IndexPath& p, QPoint at = QPoint(100, 20)) {
        TableViewCell* cell = table->cellForRowAtIndexPath(p);
        // An ASSERT in a helper leaves the helper, not the test calling it: the click is skipped
        // and the test goes on with the failure recorded.
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, {}, at);
    }
    // A press, a sideways drag across the row and the release.
    void swipe(const IndexPath& p) {
        TableViewCell* cell = table->cellForRowAtIndexPath(p);
        ASSERT_NE(cell, nullptr);
        QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(200, 20));
        // Built by hand so that it says what a drag says: no button changed with this event, and
        // the left one is held. The drag goes from x 200 to 140, 60 points to the left and 2 down,
        // clearly sideways.
        QMouseEvent move(QEvent::MouseMove, QPointF(140, 22), cell->mapToGlobal(QPointF(140, 22)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(cell, &move);
        QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(140, 22));
    }
    void hover(const IndexPath& p) {
        TableViewCell* cell = table->cellForRowAtIndexPath(p);
        ASSERT_NE(cell, nullptr);
        QTest::mouseMove(cell, QPoint(100, 20));
        // Sent directly to the cell, so it gets an enter event whatever the pointer move before it
        // produced.
        QEnterEvent enter(QPointF(100, 20), QPointF(100, 20), cell->mapToGlobal(QPointF(100, 20)));
        QApplication::sendEvent(cell, &enter);
    }
};

}  // namespace

TEST(TableView, LongListKeepsOnlyVisibleCellsAndReusesThemAcrossScrollAndReload) {
    for (auto style : {TableView::Style::Plain, TableView::Style::Grouped}) {
        Screen s(style);
        ListSource src;
        src.names = numbered(7000);
        s.table->setDataSource(&src);
        s.table->setDelegate(&src);
        s.table->reloadData();

        // 416 / 44 is 9 in whole numbers, and 2 more allows for a cut row at each end. With 14
        // points of a row left at the top, nine full rows reach 410 and an eleventh shows its
        // first 6 points.
        const int perScreen = 416 / 44 + 2;
        EXPECT_LE(src.made, perScreen);
        EXPECT_EQ(visibleTexts(s.table).first(), "Row 0");
        // Rows alone give 308000 points; the grouped style adds a margin of 10 above and 10 below
        // its single section.
        EXPECT_EQ(s.table->contentSize().height(),
                  7000 * 44 + (style == TableView::Style::Grouped ? 20 : 0));

        // The user scrolls with the wheel, then drags far down the list.
        for (int i = 0; i < 20; ++i) {
            // An angle delta of -120 is one ordinary wheel notch downwards, so the loop turns the
            // wheel by twenty.
            QWheelEvent wheel(QPointF(100, 100), s.table->mapToGlobal(QPointF(100, 100)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(s.table->viewport(), &wheel);
        }
        EXPECT_GT(s.table->contentOffset().y(), 0) << "the wheel scrolls";
        // Each jump passes about 180 rows, far more than a screen holds, so no row stays visible
        // from one step to the next and every visible cell has to change its row.
        for (int y = 0; y < 7000 * 44; y += 7919) s.table->setContentOffset(QPoint(0, y));
        // Row 5000 starts at 5000 * 44 = 220000, or 10 lower in a grouped table, below the
        // section's top margin. Without the 10 the row would not sit exactly at the top.
        s.table->setContentOffset(
            QPoint(0, 5000 * 44 + (style == TableView::Style::Grouped ? 10 : 0)));
        EXPECT_EQ(visibleTexts(s.table).first(), "Row 5000");
        EXPECT_EQ(ListSource::shown(s.table->cellForRowAtIndexPath({0, 5003})), "Row 5003");

        for (int i = 0; i < 3; ++i) s.table->reloadData();
        EXPECT_EQ(visibleTexts(s.table).first(), "Row 5000") << "reload keeps the position";
        EXPECT_LE(src.made, perScreen) << "cells are made once and reused";
        EXPECT_LE(s.table->cellWidgetCount(), perScreen);
        EXPECT_LE(s.table->visibleCells().size(), perScreen);

        // Fewer rows after a reload (a search narrowed the list): back in range.
        src.names = numbered(3);
        s.table->reloadData();
        // Three rows are 132 points high, less than the viewport, so the old offset near 220000
        // cannot stand and the table has to return to 0.
        EXPECT_EQ(visibleTexts(s.table), (QStringList{"Row 0", "Row 1", "Row 2"}));
        EXPECT_EQ(s.table->contentOffset().y(), 0);
        // Cells waiting for reuse are still children of the table, so findChildren reaches them as
        // well as the visible ones.
        for (TableViewCell* cell : s.table->findChildren<TableViewCell*>())
            if (!s.table->visibleCells().contains(cell)) {
                EXPECT_FALSE(cell->isVisible()) << "queued cells are hidden";
            }
    }
}

namespace {

// A grouped form: one row per section, a different reuse identifier per kind of
// row, custom header views of fixed heights.
struct FormSource : TableViewDataSource, TableViewDelegate {
    // This list, the values and the header heights are parallel: all three are indexed by section
    // and must keep the same length. The number of sections is taken from this one.
    QStringList identifiers{"Code", "Number", "Day", "Segment", "Button"};
    QStringList values{"BA", "123", "Today", "Departures", "Status"};
    // A height of 0 goes with a null view from viewForHeaderInSection, so the last two sections
    // have no header at all.
    QList<double> headerHeights{32, 32, 32, 0, 0};
    QHash<QString, int> made;
    // QPointer turns null when its widget is deleted, which lets the test count the headers that
    // are still alive after several reloads.
    QList<QPointer<QWidget>> headersGiven;
    QList<IndexPath> selections;
    void didSelectRowAtIndexPath(TableView*, const IndexPath& p) override { selections.append(p); }

    int numberOfSectionsInTableView(TableView*) override { return int(identifiers.size()); }
    int numberOfRowsInSection(TableView*, int) override { return 1; }
    TableViewCell* cellForRowAtIndexPath(TableView* t, const IndexPath& p) override {
        const QString id = identifiers[p.section];
        TableViewCell* cell = t->dequeueReusableCellWithIdentifier(id);
        if (!cell) {
            ++made[id];
            cell = new TableViewCell(TableViewCell::Style::Default, id);
            setTag(new Label(QRect(10, 5, 200, 30), cell->contentView()), 2);
        }
        viewWithTag<Label>(cell, 2)->setText(values[p.section]);
        return cell;
    }
    double heightForHeaderInSection(TableView*, int s) override { return headerHeights[s]; }
    QWidget* viewForHeaderInSection(TableView*, int s) override {
        if (headerHeights[s] == 0) return nullptr;
        // Made 35 high although the height given for these sections is 32: the table has to size
        // the view by the height it was told, and the geometry check below expects 32.
        auto* v = new View(QRect(0, 0, 320, 35));
        auto* label = new Label(QRect(20, 5, 300, 25), v);
        label->setText(QStringLiteral("Title %1").arg(s));
        headersGiven.append(v);
        return v;
    }
    // With an explicit 0 here and explicit header heights, sections follow one another directly,
    // without the 10-point margins a grouped section gets when its source gives no heights.
    double heightForFooterInSection(TableView*, int) override { return 0; }
};

}  // namespace

TEST(TableView, FormMakesOneCellPerIdentifierAndFillsItByTag) {
    Screen s(TableView::Style::Grouped);
    FormSource src;
    s.table->setDataSource(&src);
    s.table->setDelegate(&src);
    for (int i = 0; i < 4; ++i) {
        s.table->reloadData();
        s.table->setContentOffset(QPoint(0, 100));
        s.table->setContentOffset(QPoint(0, 0));
    }
    // Each identifier belongs to one row, so one cell each is enough if a reload queues the shown
    // cells before it asks for new ones. Asking first would find the queue empty and raise the
    // count to 2.
    for (const QString& id : src.identifiers) EXPECT_EQ(src.made.value(id), 1) << id.toStdString();

    src.values[1] = "456";
    TableViewCell* before = s.table->cellForRowAtIndexPath({1, 0});
    s.table->reloadData();
    // The cell queued under this identifier is the one that comes back, so the pointer is
    // unchanged while the text is the new value.
    EXPECT_EQ(s.table->cellForRowAtIndexPath({1, 0}), before) << "the same cell, filled again";
    EXPECT_EQ(viewWithTag<Label>(before, 2)->text(), "456");

    // Sections, their custom headers and the cells in their places.
    struct Case {
        int section;
        int headerY, headerH, rowY;
    };
    // Each section starts where the last one ended: 0 + 32 + 44 = 76, then 152, then 228. Without
    // a header a section adds just its row, so the last starts at 228 + 44 = 272.
    const Case cases[] = {
        {0, 0, 32, 32}, {1, 76, 32, 108}, {2, 152, 32, 184}, {3, 228, 0, 228}, {4, 272, 0, 272}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        EXPECT_EQ(s.table->rectForHeaderInSection(c.section), QRect(0, c.headerY, 320, c.headerH));
        // Grouped rows are inset by 10 on each side, which leaves 300 of the table's 320; headers
        // keep the full width.
        EXPECT_EQ(s.table->rectForRowAtIndexPath({c.section, 0}), QRect(10, c.rowY, 300, 44));
        EXPECT_EQ(s.table->cellForRowAtIndexPath({c.section, 0})->geometry(),
                  QRect(10, c.rowY, 300, 44));
        QWidget* header = s.table->headerViewForSection(c.section);
        if (c.headerH == 0) {
            EXPECT_EQ(header, nullptr);
            continue;
        }
        ASSERT_NE(header, nullptr);
        EXPECT_TRUE(header->isVisible());
        EXPECT_EQ(header->geometry(), QRect(0, c.headerY, 320, c.headerH));
        EXPECT_EQ(header->findChild<Label*>()->text(), QStringLiteral("Title %1").arg(c.section));
    }
    // Header views of earlier reloads are gone, not piling up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deferred deletions wait for the event loop, so they were delivered by hand just before this.
    // Of all the headers handed out, those of the three sections that have one remain.
    int alive = 0;
    for (const auto& v : src.headersGiven) alive += v ? 1 : 0;
    EXPECT_EQ(alive, 3);
}

TEST(TableView, TitlesAndVariableHeightsPlaceRows) {
    struct Source : TableViewDataSource, TableViewDelegate {
        int numberOfSectionsInTableView(TableView*) override { return 2; }
        int numberOfRowsInSection(TableView*, int s) override { return s == 0 ? 3 : 2; }
        TableViewCell* cellForRowAtIndexPath(TableView* t, const IndexPath& p) override {
            TableViewCell* cell = t->dequeueReusableCellWithIdentifier("c");
            if (!cell) cell = new TableViewCell(TableViewCell::Style::Default, "c");
            cell->textLabel()->setText(QStringLiteral("%1.%2").arg(p.section).arg(p.row));
            return cell;
        }
        QString titleForHeaderInSection(TableView*, int s) override {
            return s == 0 ? "Recent" : QString();
        }
        double heightForRowAtIndexPath(TableView*, const IndexPath& p) override {
            // Gives 30, 40 and 50 for the rows of section 0. automaticDimension makes the table
            // use its own default, which the cases below expect to be 44.
            return p.section == 0 ? 30 + 10 * p.row : TableView::automaticDimension;
        }
    } src;
    Screen s;
    s.table->setDataSource(&src);
    s.table->setDelegate(&src);
    s.table->reloadData();
    // Plain: a 22-point title bar above section 0, no header for section 1.
    struct Case {
        IndexPath path;
        QRect rect;
    };
    // Each top is the one before plus its height: 22 + 30 = 52, + 40 = 92, + 50 = 142. Section 1
    // follows at once because it has no header, and its second row is at 142 + 44 = 186.
    const Case cases[] = {{{0, 0}, QRect(0, 22, 320, 30)},
                          {{0, 1}, QRect(0, 52, 320, 40)},
                          {{0, 2}, QRect(0, 92, 320, 50)},
                          {{1, 0}, QRect(0, 142, 320, 44)},
                          {{1, 1}, QRect(0, 186, 320, 44)}};
    for (const Case& c : cases) {
        EXPECT_EQ(s.table->rectForRowAtIndexPath(c.path), c.rect);
        EXPECT_EQ(s.table->cellForRowAtIndexPath(c.path)->geometry(), c.rect);
    }
    QWidget* title = s.table->headerViewForSection(0);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->geometry(), QRect(0, 0, 320, 22));
    EXPECT_EQ(title->findChild<Label*>()->text(), "Recent");
    EXPECT_EQ(s.table->headerViewForSection(1), nullptr);
    // Row 1 covers y 52 to 91, so 60 is inside it; y 10 falls in the 22 points of the title, where
    // there is no row.
    EXPECT_EQ(s.table->indexPathForRowAtPoint(QPoint(5, 60)), (IndexPath{0, 1}));
    EXPECT_EQ(s.table->indexPathForRowAtPoint(QPoint(5, 10)), noIndexPath()) << "on the title";
}

// A grouped table's titles are measured at its width: one loaded before it has
// its width (a screen's table made and filled before it is laid out) places its
// rows, titles and content as a reload at the final width does, so nothing moves
// when it is reloaded later.
TEST(TableView, GroupedTitlesFollowTheTablesWidth) {
    struct Source : TableViewDataSource {
        int numberOfSectionsInTableView(TableView*) override { return 2; }
        int numberOfRowsInSection(TableView*, int) override { return 2; }
        TableViewCell* cellForRowAtIndexPath(TableView* t, const IndexPath&) override {
            TableViewCell* cell = t->dequeueReusableCellWithIdentifier("c");
            return cell ? cell : new TableViewCell(TableViewCell::Style::Default, "c");
        }
        QString titleForHeaderInSection(TableView*, int s) override {
            // Long enough to need more lines in a narrow table than in a wide one, so its height,
            // and with it everything below, depends on the width it was measured at.
            return s == 0 ? "Flights you follow and the trips they are filed in" : "Later";
        }
        QString titleForFooterInSection(TableView*, int s) override {
            return s == 0 ? "Changes of their status come as alerts while this is on" : QString();
        }
    } src;
    struct Case {
        int loadedAt, shownAt;
    };
    // Covers a table that grows from a very narrow width, one that shrinks to it, and one that
    // becomes wider than the phone's 320.
    for (const Case& c : {Case{60, 320}, Case{320, 60}, Case{320, 768}}) {
        SCOPED_TRACE(testing::Message() << c.loadedAt << " -> " << c.shownAt);
        Window window(Window::phoneSize());
        auto* table =
            new TableView(QRect(0, 0, c.loadedAt, 416), TableView::Style::Grouped, &window);
        window.makeKeyAndVisible();
        table->setDataSource(&src);
        table->reloadData();
        table->resize(c.shownAt, 416);
        const QRect row = table->rectForRowAtIndexPath({1, 1});
        // Copied as values before the second reload, which may replace the header view; the reload
        // at the final width then serves as the reference.
        const QRect header = table->headerViewForSection(0)->geometry();
        const QSize content = table->contentSize();

        table->reloadData();
        EXPECT_EQ(row, table->rectForRowAtIndexPath({1, 1}));
        EXPECT_EQ(header, table->headerViewForSection(0)->geometry());
        EXPECT_EQ(content, table->contentSize());
    }
}

TEST(TableView, TapSelectsTheRowUnderTheMouseAndHighlightsItsLabels) {
    Screen s(TableView::Style::Grouped);
    FormSource src;
    s.table->setDataSource(&src);
    s.table->setDelegate(&src);
    s.table->reloadData();

    s.clickRow({2, 0});
    EXPECT_EQ(src.made.size(), 5);
    ASSERT_EQ(s.table->indexPathForSelectedRow(), (IndexPath{2, 0}));
    TableViewCell* cell = s.table->cellForRowAtIndexPath({2, 0});
    Label* label = viewWithTag<Label>(cell, 2);
    // The highlight changes the palette the label is drawn with, while textColor still reports the
    // colour the label was given. Keeping them apart is what lets the deselection below bring the
    // black back.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(label->textColor(), QColor(Qt::black)) << "the label's own colour is kept";

    // Selection is drawn: the middle of the row is the selection blue.
    const QImage shot = s.table->grab().toImage();
    // Row 2 starts at y 184 and is 44 high, so 22 more is its middle. x 300 is inside the row,
    // which ends at 309, and right of the label, which ends at about 220, so no text is sampled.
    const QColor mid = shot.pixelColor(300, 184 + 22);
    EXPECT_GT(mid.blue(), 200);
    EXPECT_LT(mid.red(), 60);

    s.table->deselectRowAtIndexPath({2, 0}, true);
    EXPECT_EQ(s.table->indexPathForSelectedRow(), noIndexPath());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));

    // A press that ends outside the row selects nothing.
    TableViewCell* first = s.table->cellForRowAtIndexPath({0, 0});
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_TRUE(first->isHighlighted());
    // The position is in the cell's coordinates, and 200 is well below its 44 points. That this
    // selects nothing is confirmed by the list of selections at the end.
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(50, 200));
    EXPECT_FALSE(first->isHighlighted());

    // A button in a row takes its own clicks.
    int pressed = 0;
    TableViewCell* buttonRow = s.table->cellForRowAtIndexPath({4, 0});
    auto* button = new Button(Button::Type::RoundedRect, buttonRow->contentView());
    button->setGeometry(0, 0, 300, 43);
    button->show();
    button->addTarget([&] { ++pressed; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);

    // Neither the press released outside nor the click on the button has added an entry to the one
    // from the first click.
    EXPECT_EQ(src.selections, (QList<IndexPath>{{2, 0}})) << "one selection, with its index path";
}

TEST(TableView, DeleteThroughHoverButtonKeyAndEditMode) {
    Screen s;
    ListSource src;
    src.names = {"LHR", "JFK", "CDG", "NRT", "SFO"};
    src.locked = {"JFK"};
    s.table->setDataSource(&src);
    s.table->setDelegate(&src);
    s.table->reloadData();

    // The pointer alone offers nothing; a swipe across an editable row offers
    // its delete button (and selects nothing), a locked one does not.
    s.hover({0, 2});
    // Checked before any swipe, so a button found later must come from the swipe and not from the
    // pointer resting on the row.
    EXPECT_EQ(s.table->deleteConfirmationButton(), nullptr);
    s.swipe({0, 1});
    EXPECT_EQ(s.table->deleteConfirmationButton(), nullptr);
    s.swipe({0, 2});
    EXPECT_TRUE(src.selections.isEmpty());
    QPushButton* del = s.table->deleteConfirmationButton();
    ASSERT_NE(del, nullptr);
    // The button belongs to the cell itself, so its x is measured from the row's left edge.
    EXPECT_EQ(del->parentWidget(), s.table->cellForRowAtIndexPath({0, 2}));
    EXPECT_GT(del->x(), 200) << "at the row's right end";
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(src.commits, (QList<IndexPath>{{0, 2}}));
    EXPECT_EQ(visibleTexts(s.table), (QStringList{"LHR", "JFK", "NRT", "SFO"}));
    EXPECT_EQ(s.table->deleteConfirmationButton(), nullptr);

    // Delete key on the selected row; the selection below a deleted row moves up.
    s.table->selectRowAtIndexPath({0, 0}, false);
    // The key deletes at once, with no confirmation button in between. Row 0 is LHR here, so JFK
    // moves up to row 0 for the next step.
    QTest::keyClick(s.table, Qt::Key_Delete);
    EXPECT_EQ(visibleTexts(s.table), (QStringList{"JFK", "NRT", "SFO"}));
    s.table->selectRowAtIndexPath({0, 0}, false);  // JFK is locked
    QTest::keyClick(s.table, Qt::Key_Delete);
    EXPECT_EQ(visibleTexts(s.table), (QStringList{"JFK", "NRT", "SFO"}));

    // Edit mode: the control at the row's left reveals the button.
    s.table->deselectRowAtIndexPath({0, 0}, false);
    s.table->setEditing(true);
    EXPECT_TRUE(s.table->cellForRowAtIndexPath({0, 2})->isEditing());
    EXPECT_FALSE(s.table->cellForRowAtIndexPath({0, 0})->isEditing()) << "locked row";
    // x 15 is where the edit control lies at the left of the row. This click must open the button
    // and not delete yet; the row is SFO, the last of the three left.
    s.clickRow({0, 2}, QPoint(15, 20));
    ASSERT_NE(s.table->deleteConfirmationButton(), nullptr);
    EXPECT_TRUE(src.selections.isEmpty()) << "no selection while editing";
    QTest::mouseClick(s.table->deleteConfirmationButton(), Qt::LeftButton);
    EXPECT_EQ(visibleTexts(s.table), (QStringList{"JFK", "NRT"}));
    // CDG by swipe, LHR by key and SFO in edit mode; the attempts on the locked row added none.
    EXPECT_EQ(src.commits.size(), 3);
}

TEST(TableView, DeletingARowAboveTheSelectionKeepsTheSelectedRow) {
    Screen s;
    ListSource src;
    src.names = {"a", "b", "c", "d"};
    s.table->setDataSource(&src);
    s.table->setDelegate(&src);
    s.table->reloadData();
    s.table->selectRowAtIndexPath({0, 3}, false);
    s.swipe({0, 0});
    QTest::mouseClick(s.table->deleteConfirmationButton(), Qt::LeftButton);
    // The selection follows the row, not its number: d was at 3, and with a gone it is at 2. The
    // flag on the cell and its text are checked as well, since the index alone could be right
    // while another cell looks selected.
    EXPECT_EQ(s.table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_TRUE(s.table->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_EQ(ListSource::shown(s.table->cellForRowAtIndexPath({0, 2})), "d");
}

TEST(TableView, CheckmarkIsDrawnOnTheCheckedRowOnly) {
    struct Picker : ListSource {
        void didSelectRowAtIndexPath(TableView* t, const IndexPath& p) override {
            checked = p.row;
            // The reload asks for the cells again, and filling them sets the checkmark on the new
            // row and takes it off the old one. It runs inside the table's own selection callback,
            // so the table must stand being reloaded there.
            t->reloadData();
        }
    } src;
    src.names = numbered(8);
    src.checked = 4;
    Screen s(TableView::Style::Grouped);
    s.table->setDataSource(&src);
    s.table->setDelegate(&src);
    s.table->reloadData();

    // Finds checkmarks by colour, in the last 30 points of each row and 4 points clear of its top
    // and bottom edges. Content and viewport coordinates agree because nothing is scrolled: eight
    // rows and the margins take 8 * 44 + 20 = 372 of 416 points.
    auto checkmarkRows = [&] {
        const QImage shot = s.table->grab().toImage();
        QList<int> rows;
        for (int r = 0; r < 8; ++r) {
            const QRect cell = s.table->rectForRowAtIndexPath({0, r});
            bool found = false;
            for (int x = cell.right() - 30; x < cell.right() && !found; ++x)
                for (int y = cell.top() + 4; y < cell.bottom() - 4 && !found; ++y) {
                    const QColor c = shot.pixelColor(x, y);
                    // Accepts a range of blues, not one exact colour, so softened edge pixels of
                    // the mark may count while white, grey and black do not: their blue does not
                    // exceed their red by 50.
                    found = c.blue() > 100 && c.blue() - c.red() > 50 && c.red() < 120;
                }
            if (found) rows.append(r);
        }
        return rows;
    };
    EXPECT_EQ(checkmarkRows(), (QList<int>{4}));
    s.clickRow({0, 1});
    EXPECT_EQ(s.table->cellForRowAtIndexPath({0, 1})->accessoryType(),
              TableViewCell::AccessoryType::Checkmark);
    EXPECT_EQ(checkmarkRows(), (QList<int>{1}));
}

TEST(TableView, ScrollToRowAndSelectWithPosition) {
    Screen s;
    ListSource src;
    src.names = numbered(7000);
    s.table->setDataSource(&src);
    s.table->setDelegate(&src);
    s.table->reloadData();
    struct Case {
        int row;
        TableView::ScrollPosition position;
        int expectedY;  // of the row in the viewport
    };
    // Middle puts the row's centre at the viewport's: 208 - 22 = 186. Row 6999 cannot reach the
    // top, since the offset ends at 308000 - 416 = 307584; the row starts at 307956 and so shows
    // at 372.
    const Case cases[] = {{5000, TableView::ScrollPosition::Top, 0},
                          {4000, TableView::ScrollPosition::Middle, 208 - 22},
                          {3000, TableView::ScrollPosition::Bottom, 416 - 44},
                          {6999, TableView::ScrollPosition::Top, 416 - 44}};  // clamped at the end
    for (const Case& c : cases) {
        // Animated, yet checked right after the call with no events processed in between, so the
        // table must have reached its final position when this returns.
        s.table->scrollToRowAtIndexPath({0, c.row}, c.position, true);
        TableViewCell* cell = s.table->cellForRowAtIndexPath({0, c.row});
        ASSERT_NE(cell, nullptr) << c.row;
        EXPECT_EQ(cell->y(), c.expectedY) << c.row;
        EXPECT_EQ(ListSource::shown(cell), QStringLiteral("Row %1").arg(c.row));
    }
    s.table->selectRowAtIndexPath({0, 10}, false, TableView::ScrollPosition::Top);
    EXPECT_EQ(s.table->cellForRowAtIndexPath({0, 10})->y(), 0);
    EXPECT_TRUE(s.table->cellForRowAtIndexPath({0, 10})->isSelected());
    EXPECT_TRUE(src.selections.isEmpty()) << "selection by code does not call the delegate";
}

TEST(TableView, TableHeaderAndFooterViewsFrameTheSections) {
    Screen s(TableView::Style::Grouped);
    ListSource src;
    src.names = numbered(2);
    s.table->setDataSource(&src);
    s.table->setDelegate(&src);
    s.table->reloadData();
    s.table->setTableHeaderView(new View(QRect(0, 0, 320, 65)));
    // The header's 65 points push the section down, and its top margin of 10 comes after them.
    EXPECT_EQ(s.table->rectForRowAtIndexPath({0, 0}).top(), 65 + 10);
    EXPECT_EQ(s.table->cellForRowAtIndexPath({0, 0})->y(), 75);

    QPointer<QWidget> footer = new View(QRect(0, 0, 320, 200));
    s.table->setTableFooterView(footer);
    // The footer was made at y 0 and has to be moved below everything else: header 65, margin 10,
    // two rows of 44, margin 10, which is 173. Its 200 points then bring the content to 373.
    EXPECT_EQ(footer->geometry(), QRect(0, 65 + 10 + 88 + 10, 320, 200));
    EXPECT_EQ(s.table->contentSize().height(), 65 + 10 + 88 + 10 + 200);

    s.table->setTableFooterView(new View(QRect(0, 0, 320, 30)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The table owns the footer it is given and deletes a replaced one later, not at once, which
    // is why the deferred deletions are delivered before this check.
    EXPECT_TRUE(footer.isNull()) << "the replaced footer is released";
    s.table->setTableFooterView(nullptr);
    EXPECT_EQ(s.table->contentSize().height(), 65 + 10 + 88 + 10);
}

// The accessory narrows the content: a label placed by the row's whole width
// ends at the content's edge (300 points beside a disclosure arrow) and gets its
// frame back without the arrow.
TEST(TableView, AnAccessoryNarrowsLabelsThatReachUnderIt) {
    TableViewCell cell;
    cell.resize(320, 94);
    // Reaches from 250 to 315, so a content width of 300 cuts it to 50. The other label ends at
    // 277 and must stay as it is in both cases.
    auto* day = new Label(QRect(250, 8, 65, 15), cell.contentView());
    auto* inside = new Label(QRect(77, 25, 200, 20), cell.contentView());
    struct Case {
        TableViewCell::AccessoryType accessory;
        int contentWidth, dayWidth;
    } cases[] = {
        {TableViewCell::AccessoryType::DisclosureIndicator, 300, 50},
        {TableViewCell::AccessoryType::None, 320, 65},
    };
    // The order of the cases matters: the second checks that the width cut by the first, 50, goes
    // back to 65.
    for (const Case& c : cases) {
        cell.setAccessoryType(c.accessory);
        EXPECT_EQ(cell.contentView()->width(), c.contentWidth);
        EXPECT_EQ(day->geometry(), QRect(250, 8, c.dayWidth, 15));
        EXPECT_EQ(inside->geometry(), QRect(77, 25, 200, 20));
    }
}

// A plain row's text label is there when asked for: under the views the row
// already has (where the cell made it before anything else), highlighted with the
// row and laid out across it.
TEST(TableView, APlainRowsTextLabelLiesUnderTheRowsOwnViews) {
    TableViewCell cell(TableViewCell::Style::Default, "c");
    cell.resize(320, 44);
    auto* own = new Label(QRect(10, 5, 100, 20), cell.contentView());
    // Set before the text label exists, so the label has to take over the row's state when it is
    // made by the first call to textLabel.
    cell.setHighlighted(true);
    Label* text = cell.textLabel();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(cell.textLabel(), text);
    // Qt stacks siblings in the order of the children list, so an earlier index means lying
    // underneath.
    const QObjectList stack = cell.contentView()->children();
    EXPECT_LT(stack.indexOf(text), stack.indexOf(own));
    EXPECT_TRUE(text->isHighlighted());
    // isHidden and not isVisible, because the cell is never shown here and so none of its children
    // can be visible.
    EXPECT_FALSE(text->isHidden());
    EXPECT_EQ(text->geometry(), QRect(10, 0, 300, 43));
}

// A label the screen places anew while it is narrowed keeps that frame when the
// room comes back; one left as the row narrowed it gets its own frame back, and a
// label narrowed again is narrowed from the frame it was given, not from the
// narrower one.
TEST(TableView, ALabelPlacedAnewWhileNarrowedKeepsItsNewFrame) {
    TableViewCell cell;
    cell.resize(320, 94);
    auto* moved = new Label(QRect(250, 8, 65, 15), cell.contentView());
    auto* left = new Label(QRect(240, 30, 70, 15), cell.contentView());
    cell.setAccessoryType(TableViewCell::AccessoryType::DisclosureIndicator);
    ASSERT_EQ(moved->geometry(), QRect(250, 8, 50, 15));
    ASSERT_EQ(left->geometry(), QRect(240, 30, 60, 15));
    cell.setAccessoryType(TableViewCell::AccessoryType::Checkmark);  // 30 points
    // The content is now 290 wide: 290 - 250 = 40 for this label and 290 - 240 = 50 for the other.
    // Both are cut a second time without having had their full width in between.
    EXPECT_EQ(moved->geometry(), QRect(250, 8, 40, 15));
    EXPECT_EQ(left->geometry(), QRect(240, 30, 50, 15));
    cell.setAccessoryType(TableViewCell::AccessoryType::DisclosureIndicator);
    // Growing back to 50 and 60 shows that the widths come from the frames first given, 65 and 70;
    // worked out from the narrowed frames they would have stayed at 40 and 50.
    EXPECT_EQ(moved->geometry(), QRect(250, 8, 50, 15));
    EXPECT_EQ(left->geometry(), QRect(240, 30, 60, 15));
    // The new frame ends at 260, inside the 300 available, so nothing cuts it. From here on this
    // is the label's own frame, and the old one at x 250 must not come back with the room.
    moved->setGeometry(QRect(200, 8, 60, 15));
    cell.setAccessoryType(TableViewCell::AccessoryType::None);
    EXPECT_EQ(moved->geometry(), QRect(200, 8, 60, 15));
    EXPECT_EQ(left->geometry(), QRect(240, 30, 70, 15));
}
