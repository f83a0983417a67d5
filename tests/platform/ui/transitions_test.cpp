/*
 * Checks view transitions and the picker by acting on real widgets and reading back their state. A
 * transition call returns before its completion has run, so each test turns the main loop before
 * it checks the outcome. The callbacks capture locals by reference, so they have to run while the
 * test body is still active. The picker test is synchronous: clicks and keys change the selection,
 * and a delegate records what it is told.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/foundation/runloop.h"
#include "platform/ui/pickerview.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"

using namespace jl;
using namespace jl::ui;

namespace {

// Zero-duration mode keeps the order the steps have on screen: the changes at
// once, the caller's next steps, then the completion.
TEST(Transitions, ZeroDurationKeepsTheOrderOfSteps) {
    animations::ScopedZeroDuration instant;
    View container(QRect(0, 0, 320, 416));
    auto* a = new View(QRect(0, 0, 320, 416), &container);
    auto* b = new View(QRect(0, 0, 320, 416), &container);
    QStringList steps;
    transitionWithView(
        &container, 0.75, ViewAnimationTransition::FlipFromRight,
        [&] {
            steps << "changes";
            // Children are listed from bottom to top, so lowering b, which was made second, moves
            // it ahead of a to the front of the list.
            b->lower();
        },
        [&] { steps << "completion"; });
    steps << "after the call";
    EXPECT_EQ(container.children().first(), b) << "changes applied at once";
    // The completion waits for the loop; until it turns, only the first two steps are recorded.
    runMainLoopFor(0.01);
    EXPECT_EQ(steps, (QStringList{"changes", "after the call", "completion"}));

    steps.clear();
    animateWithDuration(
        &container, 0.3, [&] { a->move(0, 256); }, [&] { steps << "completion"; });
    steps << "after the call";
    EXPECT_EQ(a->y(), 256);
    runMainLoopFor(0.01);
    EXPECT_EQ(steps, (QStringList{"after the call", "completion"}));
}

// With a duration the frames move from the old to the new value and end exactly
// there; the completion runs once.
TEST(Transitions, FramesEndWhereTheChangesPutThem) {
    View container(QRect(0, 0, 320, 416));
    auto* panel = new View(QRect(0, -256, 320, 256), &container);
    container.show();
    int completions = 0;
    animateWithDuration(
        &container, 0.05, [&] { panel->move(0, 0); }, [&] { ++completions; });
    // The changes set y to 0, yet right after the call the panel still shows its old place; only
    // the running loop moves it.
    EXPECT_EQ(panel->y(), -256) << "starts from the old frame";
    // The limit keeps a lost completion from hanging the test; the checks below then fail instead.
    runMainLoopUntil([&] { return completions > 0; }, 2);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 320, 256));
    EXPECT_EQ(completions, 1);

    // A flip over a shown container draws over it while it plays and then goes.
    completions = 0;
    transitionWithView(
        &container, 0.05, ViewAnimationTransition::FlipFromLeft, [&] { panel->hide(); },
        [&] { ++completions; });
    EXPECT_NE(container.findChild<TransitionOverlay*>(), nullptr);
    // A second transition cuts the first short: both completions run.
    transitionWithView(
        &container, 0.05, ViewAnimationTransition::FlipFromRight, [&] { panel->show(); },
        [&] { ++completions; });
    runMainLoopUntil([&] { return completions == 2; }, 2);
    EXPECT_EQ(completions, 2);
    // Deletions put off with deleteLater are carried out here; otherwise a finished overlay could
    // still be found as a child.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(container.findChild<TransitionOverlay*>(), nullptr);
}

class PickerRows : public PickerViewDelegate {
public:
    int numberOfRowsInComponent(PickerView*, int) override { return count; }
    QString titleForRow(PickerView*, int row, int) override { return QString::number(row); }
    void didSelectRow(PickerView*, int row, int) override { picked << row; }
    int count = 5;
    QList<int> picked;
};

TEST(PickerView, TurnsByClicksAndKeysAndKeepsItsRowInRange) {
    // Declared before the picker, so it is destroyed after it: the picker is given only its
    // address.
    PickerRows rows;
    PickerView picker;
    picker.setGeometry(0, 0, 320, 216);
    picker.setDelegate(&rows);
    picker.show();
    EXPECT_EQ(picker.selectedRowInComponent(0), 0);
    // The second argument of rowRect counts from the selected row: 2 below row 0 picks row 2.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.rowRect(0, 2).center());
    EXPECT_EQ(picker.selectedRowInComponent(0), 2);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.rowRect(0, 0).center());
    EXPECT_EQ(picker.selectedRowInComponent(0), 2) << "the middle band is the choice already";
    QTest::keyClick(&picker, Qt::Key_Up);
    // Key_Up has moved the choice from 2 to 1, so two rows above would be -1, which is held at 0.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.rowRect(0, -2).center());
    EXPECT_EQ(picker.selectedRowInComponent(0), 0) << "stops at the first row";
    EXPECT_EQ(rows.picked, (QList<int>{2, 1, 0}));

    picker.selectRow(4, 0, false);
    EXPECT_EQ(rows.picked.size(), 3) << "a selection by code tells nobody";
    rows.count = 2;
    picker.reloadAllComponents();
    // Row 4 no longer exists among two rows, so the choice falls back to the last one, 1.
    EXPECT_EQ(picker.selectedRowInComponent(0), 1);
    // PickerRows would answer "5" here, so the empty title shows that the picker checks the range
    // itself.
    EXPECT_EQ(picker.titleForRow(5, 0), QString());
    rows.count = 0;
    picker.reloadAllComponents();
    EXPECT_EQ(picker.selectedRowInComponent(0), -1);
    QTest::keyClick(&picker, Qt::Key_Down);
    // Neither the reloads nor a key pressed with no rows reach the delegate.
    EXPECT_EQ(rows.picked.size(), 3);
}

}  // namespace
