/*
 * Drives the two notes editors as a user would: text goes in, is changed in the text view, and
 * comes back through the function given to setAction when the right-hand button is pressed. The
 * phone editor is pushed over an opener screen, so closing shows as the opener being on top again.
 * The tablet editor stays on screen after saving. The target only has to be alive at the moment of
 * saving; once it is gone, nothing is handed back.
 */
#include <QTest>

#include "platform/ui/toolbar.h"
#include "screenkit/noteseditors.h"
#include "search/searchfixture.h"

using namespace jl;

namespace {

class NotesEditors : public SearchTest {
protected:
    // The phone editor pushed over a plain opener screen.
    NotesEditViewController* pushEditor(const QString& text, QObject* target) {
        opener = new ui::ViewController;
        show(opener);
        auto* editor = new NotesEditViewController;
        editor->setNavTitle(QStringLiteral("Notes"));
        // A null text skips the call, which gives the "never set" case an editor that was never
        // handed a text.
        if (!text.isNull()) editor->setNotesText(text);
        editor->setTarget(target);
        editor->setAction([this](const QString& t) { received << t; });
        nav->pushViewController(editor, false);
        QCoreApplication::processEvents();
        return editor;
    }
    ui::ViewController* opener = nullptr;
    QStringList received;
};

}  // namespace

TEST_F(NotesEditors, SaveHandsBackACopyEvenWhenUnchangedOrEmpty) {
    struct Case {
        const char* name;
        QString start;
        std::function<void(ui::TextView*)> edit;
        QString expected;
    };
    const Case cases[] = {
        {"unchanged", QStringLiteral("Seat 14C"), [](ui::TextView*) {}, QStringLiteral("Seat 14C")},
        {"edited", QStringLiteral("Seat 14C"),
         [](ui::TextView* tv) {
             // Typed keys land at the cursor, so it goes to the end first; otherwise ", aisle"
             // could land before "Seat 14C".
             tv->moveCursor(QTextCursor::End);
             QTest::keyClicks(tv, ", aisle");
         },
         QStringLiteral("Seat 14C, aisle")},
        {"cleared", QStringLiteral("Seat 14C"), [](ui::TextView* tv) { tv->setText(QString()); },
         QStringLiteral("")},
        {"never set", QString(), [](ui::TextView*) {}, QStringLiteral("")},
    };
    QObject target;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No base class can empty this list, so it is cleared by hand or the count of 1 below
        // would fail from the second case on.
        received.clear();
        auto* editor = pushEditor(c.start, &target);
        ASSERT_NE(editor->notes(), nullptr);
        EXPECT_EQ(editor->notes()->text(), c.start.isNull() ? QString("") : c.start);
        EXPECT_TRUE(editor->notes()->isFirstResponder());
        EXPECT_EQ(editor->title(), "Notes");
        c.edit(editor->notes());
        ASSERT_TRUE(editor->navigationItem().rightItem);
        EXPECT_EQ(editor->navigationItem().rightItem->title(), "Save");
        editor->navigationItem().rightItem->trigger();
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received.first(), c.expected);
        // Qt treats a null and an empty QString as equal, so the comparison above cannot tell them
        // apart.
        EXPECT_FALSE(received.first().isNull());
        EXPECT_EQ(editor->notesText(), c.expected);
        EXPECT_EQ(nav->topViewController(), opener);
        // Each case needs a fresh navigation stack. SetUp has to come last, because the framework
        // runs TearDown once more after the test.
        TearDown();
        SetUp();
    }
}

TEST_F(NotesEditors, BackAndAGoneOpenerHandNothingBack) {
    QObject target;
    auto* editor = pushEditor(QStringLiteral("Seat 14C"), &target);
    editor->notes()->setText(QStringLiteral("changed"));
    editor->backAction();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(nav->topViewController(), opener);
    TearDown();
    SetUp();

    auto target2 = std::make_unique<QObject>();
    editor = pushEditor(QStringLiteral("Seat 14C"), target2.get());
    // The target dies between the push and the save, as when an opener is destroyed under its
    // editor.
    target2.reset();
    editor->saveNotesAction();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(nav->topViewController(), opener);  // closes all the same
}

TEST_F(NotesEditors, UntitledEditorSaysEdit) {
    auto* editor = new NotesEditViewController;
    show(editor);
    EXPECT_EQ(editor->title(), "Edit");
    EXPECT_EQ(editor->myTableView()->geometry().y(), 0);
}

TEST_F(NotesEditors, PhoneEditorOnATabletHasItsOwnBar) {
    // The family is a tablet's only while the editor is built and pushed. It is put back before
    // the first check, so a failed ASSERT cannot leave it changed.
    DeviceProfile::current().family = DeviceFamily::Tablet;
    QObject target;
    auto* editor = pushEditor(QStringLiteral("x"), &target);
    DeviceProfile::current().family = DeviceFamily::Phone;
    ui::Toolbar* bar = editor->toolBar();
    ASSERT_EQ(bar->items().size(), 5);
    EXPECT_EQ(bar->items().first()->title(), "Back");
    EXPECT_EQ(editor->myTableView()->geometry().y(), 44);
    bar->items().last()->trigger();  // Done
    EXPECT_EQ(received, QStringList{"x"});
}

TEST_F(NotesEditors, TabletEditorSavesAndStaysForItsOpenerToClose) {
    QObject target;
    QStringList got;
    auto* editor = new NotesViewControllerIPad;
    editor->setNavTitle(QStringLiteral("Add Notes"));
    editor->setTarget(&target);
    editor->setAction([&got](const QString& t) { got << t; });
    editor->setContentSizeForViewInPopover(QSize(320, 200));
    show(editor);
    EXPECT_EQ(editor->title(), "Add Notes");
    EXPECT_EQ(editor->notes()->text(), "");
    // The table keeps its 410 points of height although the popover was given 200.
    EXPECT_EQ(editor->myTableView()->geometry(), QRect(0, 0, 320, 410));
    QTest::keyClicks(editor->notes(), "Gate B3");
    editor->navigationItem().rightItem->trigger();
    EXPECT_EQ(got, QStringList{"Gate B3"});
    EXPECT_FALSE(editor->notes()->isFirstResponder());
    EXPECT_EQ(nav->topViewController(), editor);
}
