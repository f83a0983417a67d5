/*
 * Drives the controls with synthetic clicks and keys and checks what they report, hold and paint.
 * The tests of input build a control, attach a callback or a small delegate that records its
 * calls, act on the control and compare the record with the expected one, telling the user's
 * changes from those made by code. Tests of appearance grab a widget into an image and compare
 * pixels or whole pictures. Each test builds its own widgets, and the date test also pins the time
 * zone and the clock before it makes the picker.
 */
#include <gtest/gtest.h>

#include <QPalette>
#include <QTest>
#include <functional>

#include "platform/foundation/clock.h"
#include "platform/ui/barstyle.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/searchbar.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/textfield.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "support/testsupport.h"

using namespace jl::ui;

namespace {
QPoint centreOf(const QRect& r) { return r.center(); }
}  // namespace

// Follows one control from its place in a navigation bar through presses, changes made by code and
// changes to its segments, so each index expected below depends on the steps before it. A second,
// momentary control is tested on its own at the end.
TEST(SegmentedControl, PressChangesValueOnceAndMomentaryForgets) {
    Window window(Window::phoneSize());
    auto* nav = new NavigationController(new ViewController, &window);
    window.setRootViewController(nav);
    auto* seg = new SegmentedControl({"Recent", "All"});
    seg->setSegmentedControlStyle(SegmentedControl::Style::Bar);
    seg->setTintColor(barTint());
    seg->setGeometry(0, 5, 130, 30);
    seg->setSelectedSegmentIndex(0);
    std::vector<int> changes;
    seg->addTarget([&] { changes.push_back(seg->selectedSegmentIndex()); });
    nav->topViewController()->navigationItem().titleView = seg;
    // The title view is set by a plain assignment to the item, so this call is what tells the
    // controller to show the item anew.
    nav->topViewController()->navigationItemChanged();
    window.makeKeyAndVisible();
    EXPECT_EQ(seg->parentWidget(), nav->navigationBar()) << "shown as the title view";
    // At its own geometry the centre would be near x 64; the bar has moved the control to the
    // middle, about 160.
    EXPECT_NEAR(seg->geometry().center().x(), 160, 1);

    QTest::mouseClick(seg, Qt::LeftButton, {}, centreOf(seg->rectForSegment(1)));
    QTest::mouseClick(seg, Qt::LeftButton, {}, centreOf(seg->rectForSegment(1)));
    // Starting from segment 0, the first press reports 1, the second finds 1 already selected and
    // reports nothing, and this one reports 0.
    QTest::mouseClick(seg, Qt::LeftButton, {}, centreOf(seg->rectForSegment(0)));
    EXPECT_EQ(changes, (std::vector<int>{1, 0})) << "pressing the selected segment changes nothing";
    seg->setSelectedSegmentIndex(1);
    EXPECT_EQ(changes.size(), 2u) << "selection by code fires nothing";

    // Insert and remove keep the selected segment.
    seg->insertSegmentWithTitle("Near", 0);
    // "Near" went in at index 0, which pushes the selected "All" from 1 to 2. The selection
    // follows the segment, not the number.
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    EXPECT_EQ(seg->titleForSegmentAtIndex(2), "All");
    seg->removeSegmentAtIndex(0);
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    // This removes the selected "All" itself. No neighbour takes over the selection, and "Recent"
    // is left as the one segment.
    seg->removeSegmentAtIndex(1);
    EXPECT_EQ(seg->selectedSegmentIndex(), SegmentedControl::noSegment);
    EXPECT_EQ(seg->numberOfSegments(), 1);

    // Momentary: fires with the pressed segment, shows no selection afterwards.
    SegmentedControl momentary({"Departures", "Arrivals"});
    momentary.resize(300, 44);
    momentary.setMomentary(true);
    std::vector<int> seen;
    // The pressed index can be read only while the callback runs, since the selection is gone once
    // the click is over. For the same reason a second press on the same segment fires again: there
    // is no selection left for it to match.
    momentary.addTarget([&] { seen.push_back(momentary.selectedSegmentIndex()); });
    QTest::mouseClick(&momentary, Qt::LeftButton, {}, centreOf(momentary.rectForSegment(1)));
    QTest::mouseClick(&momentary, Qt::LeftButton, {}, centreOf(momentary.rectForSegment(1)));
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));
    EXPECT_EQ(momentary.selectedSegmentIndex(), SegmentedControl::noSegment);
}

TEST(SegmentedControl, SegmentTintIsDrawn) {
    SegmentedControl seg({"Flight", "Route", "Airport"});
    seg.setSegmentedControlStyle(SegmentedControl::Style::Bar);
    seg.setTintColor(QColor(39, 92, 176));
    seg.setTintColorForSegment(QColor(200, 30, 30), 2);
    seg.resize(300, 44);
    const QImage shot = seg.grab().toImage();
    // The samples lie 14 pixels below the segments' centres, so that a title drawn across the
    // middle does not decide the colour.
    const QColor blue = shot.pixelColor(seg.rectForSegment(0).center() + QPoint(0, 14));
    const QColor red = shot.pixelColor(seg.rectForSegment(2).center() + QPoint(0, 14));
    // The tints themselves differ by 137 (176 blue against 39 red) and by 170 (200 red against 30
    // blue). A margin of 60 leaves room for shading but not for a segment painted in the other
    // tint.
    EXPECT_GT(blue.blue(), blue.red() + 60);
    EXPECT_GT(red.red(), red.blue() + 60);
}

TEST(TextField, KeyboardKindDecidesWhatTypingEnters) {
    struct Case {
        KeyboardType keyboard;
        const char* typed;
        const char* shown;
    };
    // A refused character is dropped and the ones after it still go in. On the decimal pad
    // "1.5.2x" loses its second point and the x and becomes "1.52"; the phone pad keeps "+" and
    // "#" but drops the space and the brackets.
    const Case cases[] = {
        {KeyboardType::NumberPad, "0123", "0123"},
        {KeyboardType::NumberPad, "12ab3", "123"},
        {KeyboardType::NumberPad, "-4.5 ", "45"},
        {KeyboardType::DecimalPad, "1.5.2x", "1.52"},
        {KeyboardType::PhonePad, "+44 (20)#", "+4420#"},
        {KeyboardType::Default, "12ab3", "12ab3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TextField field(QRect(90, 5, 200, 34));
        field.setKeyboardType(c.keyboard);
        field.show();
        // The keys arrive one at a time, so each character is judged against the text already
        // entered, which is how a second decimal point is noticed.
        QTest::keyClicks(&field, c.typed);
        EXPECT_EQ(field.text(), c.shown);
    }
    // Pasting letters into the number pad changes nothing; code may set any text.
    TextField field;
    field.setKeyboardType(KeyboardType::NumberPad);
    field.setText("12");
    field.selectAll();
    // Text inserted in one piece is taken or refused as a whole: "9x" is not cut down to "9", and
    // the selected "12" it would have replaced stays.
    field.insert("9x");
    EXPECT_EQ(field.text(), "12");
    field.setText("abc");
    EXPECT_EQ(field.text(), "abc");
    // The text left over, "ab", is itself nothing the number pad could enter. Deletion must
    // therefore not be judged by the same rule as typing, or text set by code could not be
    // removed.
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "ab") << "deleting is always allowed";
}

TEST(TextField, DelegateSeesEachEditAndTheEndOfEditing) {
    struct Delegate : TextFieldDelegate {
        QStringList edits;
        int began = 0, ended = 0, returns = 0;
        // Called before an edit is applied, with the place, the number of characters replaced and
        // the new text; the answer decides whether the edit happens. The edit is recorded before
        // it is counted, so the first three pass and from the fourth on each one is refused.
        bool textFieldShouldChangeCharacters(TextField*, int loc, int len,
                                             const QString& rep) override {
            edits.append(QStringLiteral("%1,%2,%3").arg(loc).arg(len).arg(rep));
            return edits.size() <= 3 && rep != "!";
        }
        void textFieldDidBeginEditing(TextField*) override { ++began; }
        void textFieldDidEndEditing(TextField*) override { ++ended; }
        bool textFieldShouldReturn(TextField*) override {
            ++returns;
            return true;
        }
    } d;
    // The delegate is declared before the window and so outlives it: the field can still report to
    // it while the window is taken down.
    Window window(Window::phoneSize());
    auto* field = new TextField(QRect(10, 10, 200, 30), &window);
    field->setDelegate(&d);
    field->setClearButtonMode(ClearButtonMode::WhileEditing);
    window.makeKeyAndVisible();
    field->becomeFirstResponder();
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(d.began, 1);
    EXPECT_TRUE(field->isClearButtonEnabled());
    QTest::keyClicks(field, "ab");
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "cd");
    // "a" and "b" give "ab", Backspace is the third edit and leaves "a", then "c" and "d" are
    // refused. In the record Backspace reads "1,1,": one character at position 1 replaced by
    // nothing.
    EXPECT_EQ(field->text(), "a") << "the delegate refused the fourth edit on";
    EXPECT_EQ(d.edits.mid(0, 3), (QStringList{"0,0,a", "1,0,b", "1,1,"}));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(d.returns, 1);
    field->resignFirstResponder();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(d.ended, 1);
    EXPECT_FALSE(field->isClearButtonEnabled());
}

TEST(SearchBar, ReportsEveryKeystrokeSearchAndCancel) {
    struct Delegate : SearchBarDelegate {
        QStringList texts;
        int searches = 0, cancels = 0, began = 0, ended = 0;
        void searchBarTextDidChange(SearchBar*, const QString& t) override { texts.append(t); }
        void searchBarSearchButtonClicked(SearchBar*) override { ++searches; }
        // The handler calls back into the bar while the bar is still reporting the click, so the
        // bar has to stand being cleared and losing its focus at that point.
        void searchBarCancelButtonClicked(SearchBar* bar) override {
            ++cancels;
            bar->setText("");
            bar->resignFirstResponder();
        }
        void searchBarTextDidBeginEditing(SearchBar*) override { ++began; }
        void searchBarTextDidEndEditing(SearchBar*) override { ++ended; }
    } d;
    // As in the text field test, the delegate comes before the window so that it is still there
    // when the bar goes.
    Window window(Window::phoneSize());
    auto* bar = new SearchBar(QRect(0, 0, 320, 44), &window);
    bar->setDelegate(&d);
    bar->setPlaceholder("searchAirport");
    bar->setTintColor(barTint());
    window.makeKeyAndVisible();
    EXPECT_FALSE(bar->cancelButton()->isVisible());
    bar->setShowsCancelButton(true);
    EXPECT_TRUE(bar->cancelButton()->isVisible());
    // The field gives up room for the button, so that the two do not overlap.
    EXPECT_LT(bar->textField()->geometry().right(), bar->cancelButton()->x());

    bar->becomeFirstResponder();
    QTest::keyClicks(bar->textField(), "lon");
    QTest::keyClick(bar->textField(), Qt::Key_Backspace);
    // Each report carries the whole text after the key, not the key itself, and a deletion counts
    // as a change like any other.
    EXPECT_EQ(d.texts, (QStringList{"l", "lo", "lon", "lo"}));
    bar->setText("paris");
    EXPECT_EQ(d.texts.size(), 4) << "text set by code is not a change";
    QTest::keyClick(bar->textField(), Qt::Key_Return);
    EXPECT_EQ(d.searches, 1);
    QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(d.cancels, 1);
    EXPECT_EQ(bar->text(), "");
    EXPECT_EQ(d.began, 1);
    EXPECT_EQ(d.ended, 1);
    EXPECT_FALSE(bar->isFirstResponder());
}

TEST(Toolbar, LaysOutSpacesAndTriggersItems) {
    Window window(Window::tabletSize());
    auto* toolbar = new Toolbar(QRect(0, 0, 320, 44), &window);
    toolbar->setTintColor(barTint());
    int back = 0, done = 0;
    auto* backItem = new BarButtonItem("Back", BarButtonItem::Style::Bordered, [&] { ++back; });
    auto* title = new Label(QRect(0, 0, 200, 44));
    title->setText("SelectDate");
    auto* titleItem = new BarButtonItem(title);
    // The item takes 150 pixels in the layout while the label inside it keeps its own 200, as the
    // width check below requires. A label can thus be wider than its place.
    titleItem->setWidth(150);
    auto* doneItem = BarButtonItem::systemDone([&] { ++done; });
    toolbar->setItems({backItem, BarButtonItem::flexibleSpace(), titleItem,
                       BarButtonItem::flexibleSpace(), doneItem});
    window.makeKeyAndVisible();

    QWidget* backView = toolbar->viewForItem(backItem);
    QWidget* doneView = toolbar->viewForItem(doneItem);
    ASSERT_NE(backView, nullptr);
    ASSERT_NE(doneView, nullptr);
    EXPECT_LT(backView->x(), 10);
    EXPECT_GT(doneView->geometry().right(), 300);
    // The flexible spaces share the room that is left, but the buttons at the two ends need not be
    // equally wide, so the title may stand up to 25 pixels from the middle.
    EXPECT_NEAR(title->geometry().center().x(), 160, 25) << "flexible spaces centre the title";
    EXPECT_EQ(title->width(), 200);
    QTest::mouseClick(backView, Qt::LeftButton);
    QTest::mouseClick(doneView, Qt::LeftButton);
    EXPECT_EQ(back, 1);
    EXPECT_EQ(done, 1);

    // A fixed space keeps its width; changing the items replaces the buttons.
    toolbar->setItems({backItem, BarButtonItem::flexibleSpace(), titleItem,
                       BarButtonItem::flexibleSpace(), BarButtonItem::fixedSpace(64)});
    EXPECT_EQ(toolbar->viewForItem(doneItem), nullptr);
    EXPECT_EQ(title->parentWidget(), toolbar);
    // The fixed space at the end takes 64 of the 320 pixels, so the title has to end before 256.
    EXPECT_LT(title->geometry().right(), 320 - 64);
    const QImage shot = toolbar->grab().toImage();
    EXPECT_GT(shot.pixelColor(250, 40).blue(), 140) << "tinted";
}

// New items for a toolbar: an item that stays keeps its view (a title's button is
// not made again), and the bar shows what a bar given new items of the same kinds
// shows, with the buttons stacked in the items' order where they overlap.
TEST(Toolbar, AnItemThatStaysKeepsItsViewAndTheBarShowsWhatANewBarShows) {
    Window window(Window::tabletSize());
    auto items = [](const QStringList& titles, int narrow) {
        QList<BarButtonItem*> list;
        for (const QString& t : titles) {
            auto* item = new BarButtonItem(t, BarButtonItem::Style::Bordered, [] {});
            // A button wider than its item reaches over its neighbours.
            item->setWidth(narrow);
            list << item;
        }
        return list;
    };
    auto* toolbar = new Toolbar(QRect(0, 0, 320, 44), &window);
    const QList<BarButtonItem*> first = items({"Back", "Departures", "Arrivals"}, 30);
    auto* space = BarButtonItem::fixedSpace(20);
    toolbar->setItems({first[0], first[1], space, first[2]});
    window.makeKeyAndVisible();
    QWidget* back = toolbar->viewForItem(first[0]);
    // A QPointer turns null when its widget is deleted, which lets the test ask about the button
    // later without touching freed memory.
    QPointer<QWidget> departures = toolbar->viewForItem(first[1]);
    QWidget* arrivals = toolbar->viewForItem(first[2]);

    // Arrivals and Back stay, in another order; Departures goes, List comes.
    auto* list = items({"List"}, 30).first();
    // Qt puts a widget made later above its earlier siblings. Back was made before Arrivals but
    // now comes after it, so the bar has to put the stacking right for the pictures compared below
    // to match.
    toolbar->setItems({first[2], list, first[0], space});
    EXPECT_EQ(toolbar->viewForItem(first[2]), arrivals);
    EXPECT_EQ(toolbar->viewForItem(first[0]), back);
    EXPECT_EQ(toolbar->viewForItem(first[1]), nullptr);
    EXPECT_TRUE(departures.isNull()) << "deleted";

    auto* made = new Toolbar(QRect(0, 0, 320, 44), &window);
    const QList<BarButtonItem*> again = items({"Arrivals", "List", "Back"}, 30);
    made->setItems({again[0], again[1], again[2], BarButtonItem::fixedSpace(20)});
    // The window is already on show, and a child added to it then stays hidden until it is shown
    // itself. The two bars lie on top of each other, which does no harm because grab() paints one
    // widget with its children only.
    made->show();
    EXPECT_EQ(toolbar->grab().toImage(), made->grab().toImage());
}

// Bar buttons draw themselves; they take the room the style-sheet buttons they
// replace took (bold 12 px in a 1 px border with 4/8 px padding; plain: bold
// 14 px, no border), so that the bars lay out as before.
TEST(BarButton, TakesTheRoomOfTheStyledButtonAndShowsItsStates) {
    const QString bordered = QStringLiteral(
        "QPushButton { color: white; font-weight: bold; font-size: 12px; background: #204a8c;"
        " border: 1px solid #173564; border-radius: 5px; padding: 4px 8px; }");
    const QString plain = QStringLiteral(
        "QPushButton { color: white; font-weight: bold; font-size: 14px; "
        "background: transparent; border: none; padding: 4px 8px; }");
    for (const char* title : {"+", "Back", "Done", "Filter", "Cancel", "Add to Trip", "\u21bb"}) {
        SCOPED_TRACE(title);
        // The expected sizes come from a live styled button and not from fixed numbers, so the
        // comparison holds with whatever font the platform supplies.
        QPushButton styled(QString::fromUtf8(title));
        styled.setStyleSheet(bordered);
        BarButton box(QString::fromUtf8(title), BarButton::Look::Bordered, barTint());
        EXPECT_EQ(box.sizeHint(), styled.sizeHint());
        styled.setStyleSheet(plain);
        BarButton bare(QString::fromUtf8(title), BarButton::Look::Plain, barTint());
        EXPECT_EQ(bare.sizeHint(), styled.sizeHint());
    }

    BarButton b(QStringLiteral("Back"), BarButton::Look::Bordered, QColor(39, 92, 176));
    b.resize(b.sizeHint());
    // Column 4 lies inside the border and within the 8 pixels of padding on the left, so the
    // reading is the button's fill and not its title.
    auto middle = [&b] { return b.grab().toImage().pixelColor(4, b.height() / 2); };
    const QColor up = middle();
    EXPECT_GT(up.blue(), up.red()) << "the tint, darker";
    b.setDown(true);
    EXPECT_LT(middle().lightness(), up.lightness()) << "darker while pressed";
    b.setDown(false);
    BarButton done(QStringLiteral("Done"), BarButton::Look::Done, Qt::black);
    done.resize(done.sizeHint());
    EXPECT_EQ(done.grab().toImage().pixelColor(4, done.height() / 2), QColor(38, 108, 230))
        << "the Done colour, whatever the tint";
    // Gives the lightest grey value painted anywhere in the widget. On a tinted button that is the
    // title, so the value falls when the title is dimmed.
    auto brightest = [](QWidget& w) {
        const QImage img = w.grab().toImage();
        int most = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) most = std::max(most, qGray(img.pixel(x, y)));
        return most;
    };
    const int lit = brightest(b);
    b.setEnabled(false);
    EXPECT_LT(brightest(b), lit) << "dimmed while disabled";
}

TEST(DatePicker, StaysWithinItsBoundsAndKeepsTheTimeOfDay) {
    jltest::ScopedTimeZone zone("Europe/London");
    // Built after the time zone is set, because a QDateTime made this way is in local time and the
    // tests below depend on London's clock change.
    const QDateTime now(QDate(2026, 3, 28), QTime(14, 30));
    jltest::ScopedNow pinned(now);
    Window window(Window::phoneSize());
    auto* picker = new DatePicker(QRect(0, 200, 320, 100), &window);
    picker->setDatePickerMode(DatePicker::Mode::Date);
    picker->setMinimumDate(now);
    // These seconds are 365 days of elapsed time. The clocks go forward on the morning of 28 March
    // 2027, so the limit is 15:30 local time on that day and not 14:30.
    picker->setMaximumDate(now.addSecs(31536000));
    int changes = 0;
    picker->addTarget([&] { ++changes; });
    window.makeKeyAndVisible();

    // A stored yesterday comes in at the minimum.
    picker->setDate(QDateTime(QDate(2026, 3, 27), QTime(0, 0)));
    EXPECT_EQ(picker->date(), now);
    EXPECT_EQ(changes, 0) << "code changes do not fire";
    EXPECT_EQ(picker->columnText(0), QLocale().standaloneMonthName(3));

    struct Step {
        int column;
        int key;
        QDateTime expected;
    };
    // The steps build on each other. The first must keep 14:30 over the night that is an hour
    // short, where adding 86400 seconds would give 15:30. Turning the year from 28 April 2026
    // passes the limit, so the date stops at the maximum itself, and turning the month from there
    // leaves it where it is.
    const Step steps[] = {
        {1, Qt::Key_Down, QDateTime(QDate(2026, 3, 29), QTime(14, 30))},  // over the clock change
        {1, Qt::Key_Up, now},
        {1, Qt::Key_Up, now},  // below the minimum
        {0, Qt::Key_Down, QDateTime(QDate(2026, 4, 28), QTime(14, 30))},
        {2, Qt::Key_Down, now.addSecs(31536000)},  // past the maximum
        {0, Qt::Key_Down, now.addSecs(31536000)},
    };
    // Changes are counted by comparing dates, since a turn held at a limit must not fire. Six
    // presses make four changes: the third is stopped at the minimum and the sixth at the maximum.
    int expectedChanges = 0;
    QDateTime previous = picker->date();
    for (const Step& s : steps) {
        picker->setFocusedColumn(s.column);
        QTest::keyClick(picker, Qt::Key(s.key));
        EXPECT_EQ(picker->date(), s.expected) << s.column;
        if (picker->date() != previous) ++expectedChanges;
        previous = picker->date();
    }
    EXPECT_EQ(changes, expectedChanges);

    // A click on the row below the middle of the day column turns it by one.
    picker->setDate(QDateTime(QDate(2026, 6, 10), QTime(14, 30)));
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rowRect(1, 1).center());
    EXPECT_EQ(picker->date(), QDateTime(QDate(2026, 6, 11), QTime(14, 30)));
}

// A label's shadow is its text again in the shadow colour at the offset, under the
// text; without a shadow nothing of that colour is drawn.
TEST(Label, ShadowIsTheTextAgainAtTheOffset) {
    struct Case {
        bool wrap;
        QPoint offset;
    };
    for (const Case c : {Case{false, {0, 2}}, Case{false, {2, -2}}, Case{true, {0, 2}}}) {
        Label label(QRect(0, 0, 160, 40));
        label.setFontSize(24, true);
        label.setTextColor(Qt::black);
        label.setNumberOfLines(c.wrap ? 0 : 1);
        label.setTextAlignment(TextAlignment::Center);
        label.setText("IIII");
        auto count = [&label](auto&& wanted) {
            const QImage shot = label.grab().toImage();
            int n = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) n += wanted(shot.pixelColor(x, y));
            return n;
        };
        // The limits for red and for black take in nearly pure colours only. Pixels on a stroke's
        // soft edge, blended with what lies under them, fall into neither count, which is why the
        // text may lose up to 5 in 100 of its black pixels once a shadow is there.
        auto red = [](const QColor& px) {
            return px.red() > 200 && px.green() < 60 && px.blue() < 60 && px.alpha() > 200;
        };
        auto black = [](const QColor& px) {
            return px.red() < 60 && px.green() < 60 && px.blue() < 60 && px.alpha() > 200;
        };
        const int text = count(black);
        // Makes sure that enough text was drawn for the share compared further down to mean
        // something.
        ASSERT_GT(text, 100);
        EXPECT_EQ(count(red), 0) << "no shadow yet";
        label.setShadow(Qt::red, c.offset);
        // Bold vertical strokes moved by the offset: a band of the shadow colour
        // shows beside each stroke.
        EXPECT_GT(count(red), 20) << c.wrap << " " << c.offset.x() << "," << c.offset.y();
        // The text lies over its shadow: all of it still shows.
        EXPECT_GE(count(black), text * 95 / 100) << c.wrap;
    }
}

// A view's tag is the last one set, and it goes when the view goes.
TEST(Tags, AreTheLastSetAndGoWithTheirView) {
    View root(QRect(0, 0, 100, 100));
    auto* a = new View(QRect(0, 0, 10, 10), &root);
    auto* b = new View(QRect(0, 0, 10, 10), a);
    auto* c = new View(QRect(0, 0, 10, 10), &root);
    setTag(b, 7);
    setTag(c, 7);
    setTag(a, 3);
    setTag(a, 5);
    // A view that was never given a tag reads as 0.
    EXPECT_EQ(tag(&root), 0);
    EXPECT_EQ(tag(a), 5);
    EXPECT_EQ(viewWithTag(&root, 5), a);
    EXPECT_EQ(viewWithTag(&root, 3), nullptr);
    // Both b and c carry 7. The search goes into a, the first subview, before it moves on to c, so
    // b is found although it lies deeper.
    EXPECT_EQ(viewWithTag(&root, 7), b) << "depth first, in subview order";
    delete b;
    EXPECT_EQ(viewWithTag(&root, 7), c);

    // A destroyed view's tag goes with it: asked for by the view's old address
    // (a view made later may get that memory; nothing is read there), whether the
    // view was deleted itself or with its parent.
    auto* gone = new QObject;
    auto* parent = new View;
    auto* child = new Label(QRect(0, 0, 10, 10), parent);
    setTag(gone, 9);
    setTag(child, 9);
    const void* const goneAt = gone;
    const void* const childAt = child;
    delete gone;
    delete parent;
    EXPECT_EQ(tag(static_cast<const QObject*>(goneAt)), 0);
    EXPECT_EQ(tag(static_cast<const QObject*>(childAt)), 0);
}

// A label's text colour is its own: what its parent's palette says later does not
// change it, whatever was set on the label or its parent before.
TEST(Label, TextColourStaysTheLabelsOwn) {
    // Qt hands a palette change on a parent down to its children for the colours they have not set
    // themselves. A label whose colour is not marked as its own would turn with the parent.
    const auto parentText = [](QWidget& parent, const QColor& colour) {
        QPalette p = parent.palette();
        p.setColor(QPalette::WindowText, colour);
        parent.setPalette(p);
    };
    struct Case {
        const char* what;
        std::function<void(Label&, QWidget&)> before;
    };
    const Case cases[] = {
        {"made with it", [](Label&, QWidget&) {}},
        {"set again", [](Label& l, QWidget&) { l.setTextColor(Qt::red); }},
        {"another, then it again",
         [](Label& l, QWidget&) {
             l.setTextColor(Qt::green);
             l.setTextColor(Qt::red);
         }},
        {"palette cleared, then set again",
         [](Label& l, QWidget&) {
             l.setPalette(QPalette());
             l.setTextColor(Qt::red);
         }},
        {"palette cleared under a parent of that colour, then set again",
         [&](Label& l, QWidget& parent) {
             // The label inherits red at this point, so a setter that does nothing when the colour
             // already looks right would leave the label without a colour of its own, and the
             // later blue would come through.
             parentText(parent, Qt::red);
             l.setPalette(QPalette());
             l.setTextColor(Qt::red);
         }},
        {"highlighted and back",
         [](Label& l, QWidget&) {
             l.setHighlighted(true);
             l.setHighlighted(false);
         }},
    };
    for (const Case& c : cases) {
        View parent(QRect(0, 0, 200, 40));
        auto* label = new Label(QRect(0, 0, 200, 40), 14, false, Qt::red, &parent);
        c.before(*label, parent);
        parentText(parent, Qt::blue);
        // A palette holds separate colours for active, inactive and disabled widgets, and the
        // label's colour must hold in all three.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(label->palette().color(group, QPalette::WindowText), QColor(Qt::red))
                << c.what << " " << group;
        label->setHighlighted(true);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white)) << c.what;
    }
}
