// The window around the screens on the desktop: status bar and fixed size, keys
// for going back and confirming, the on-screen keyboard, alert boxes, text that
// does not fit, scroll indicators.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <functional>

#include "platform/ui/alertview.h"
#include "platform/ui/barstyle.h"
#include "platform/ui/keyboardpanel.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/tableview.h"
#include "platform/ui/textfield.h"
#include "platform/ui/textview.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "support/testsupport.h"

using namespace jl::ui;

namespace {

// A phone window with a navigation controller over `root`.
struct Phone {
    Window window{Window::phoneSize()};
    NavigationController* nav;
    explicit Phone(ViewController* root = new ViewController) {
        nav = new NavigationController(root, &window);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        // Keyboard focus in Qt belongs to the active window, and tests that read
        // QApplication::focusWidget() depend on this window being the one.
        QApplication::setActiveWindow(&window);
    }
    // Sends the key to the native window instead of a chosen widget, so it takes the way a real
    // key takes, to whatever has the focus. Pending events are then handled, so that the caller
    // can check the result at once.
    void key(Qt::Key k) {
        QTest::keyClick(window.windowHandle(), k);
        QCoreApplication::processEvents();
    }
};

// A screen with one text field.
class FieldScreen : public ViewController, public TextFieldDelegate {
public:
    TextField* field = nullptr;
    // Read once when the view loads, so a test has to set it before the screen is shown.
    KeyboardType keyboard = KeyboardType::Default;
    // Turned round in textFieldShouldReturn: true makes the delegate answer false, which stops
    // Return from going any further.
    bool delegateTakesReturn = false;
    int returns = 0;
    void viewDidLoad() override {
        field = new TextField(QRect(10, 10, 300, 30), view());
        field->setKeyboardType(keyboard);
        field->setReturnKeyType(ReturnKeyType::Go);
        field->setDelegate(this);
        // The focus is asked for while the screen is still loading. Tests below expect the field
        // to have it, with the keyboard up, once the screen is on show.
        field->becomeFirstResponder();
    }
    bool textFieldShouldReturn(TextField*) override {
        ++returns;
        return !delegateTakesReturn;
    }
};

TEST(DesktopWindow, StatusBarAboveAFixedContentArea) {
    // The clock is pinned before a window is made, so the status bar has to turn 14:20 into "2:20
    // PM".
    jltest::ScopedNow now{QDateTime(QDate(2011, 6, 15), QTime(14, 20), Qt::LocalTime)};
    struct Case {
        QSize size;
        bool portraitAfterTurn;
    };
    for (const Case& c : {Case{Window::phoneSize(), true}, Case{Window::tabletSize(), true},
                          Case{Window::tabletSize(true), false}}) {
        Window window(c.size);
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        EXPECT_EQ(window.minimumSize(), c.size);
        EXPECT_EQ(window.maximumSize(), c.size) << "no resizing, no maximising";
        EXPECT_EQ(window.statusBar()->geometry(), QRect(0, 0, c.size.width(), 20));
        EXPECT_EQ(window.contentRect(), QRect(0, 20, c.size.width(), c.size.height() - 20));
        EXPECT_EQ(window.statusBar()->timeText(), "2:20 PM");
        // The tablet turns; the phone stays upright.
        int turns = 0;
        QObject::connect(&window, &Window::orientationChanged, [&](bool) { ++turns; });
        window.setPortrait(c.portraitAfterTurn);
        const bool phone = c.size == Window::phoneSize();
        // A turn is due when the wanted orientation differs from the shape the size already has,
        // where higher than wide means portrait. A turn swaps width and height and signals once;
        // the phone neither turns nor signals.
        const bool turned = !phone && c.portraitAfterTurn != (c.size.height() > c.size.width());
        EXPECT_EQ(turns, turned ? 1 : 0);
        EXPECT_EQ(window.size(), turned ? c.size.transposed() : c.size);
        // The status bar stays 20 points high across the top after a turn, so the content loses 20
        // from the new height and nothing from the width.
        EXPECT_EQ(window.contentRect().size(), window.size() - QSize(0, 20));
    }
}

TEST(DesktopWindow, EscapeIsTheBackButtonAndReturnTheConfirmingItem) {
    Phone phone;
    auto* second = new ViewController;
    second->setTitle("Second");
    int confirmed = 0;
    // The item is made with its screen as parent, so it lives as long as the screen does.
    auto* confirm = new BarButtonItem(
        "Save", BarButtonItem::Style::Bordered, [&] { ++confirmed; }, second);
    second->navigationItem().rightItem = confirm;
    phone.nav->pushViewController(second, false);

    phone.key(Qt::Key_Return);
    EXPECT_EQ(confirmed, 0) << "a plain bordered item is no confirming action";
    confirm->setConfirmsOnReturn(true);
    phone.key(Qt::Key_Return);
    EXPECT_EQ(confirmed, 1);
    confirm->setEnabled(false);
    phone.key(Qt::Key_Enter);
    EXPECT_EQ(confirmed, 1) << "a disabled item is not pressed";

    second->navigationItem().hidesBackButton = true;
    // The flag is a plain field of the item; the controller learns of the change through this
    // call, both here and when the button comes back.
    second->navigationItemChanged();
    phone.key(Qt::Key_Escape);
    EXPECT_EQ(phone.nav->topViewController(), second) << "no back button, no going back";
    second->navigationItem().hidesBackButton = false;
    second->navigationItemChanged();
    phone.key(Qt::Key_Escape);
    EXPECT_EQ(phone.nav->viewControllers().size(), 1);
    phone.key(Qt::Key_Escape);
    EXPECT_EQ(phone.nav->viewControllers().size(), 1) << "the root stays";

    // The system Done item always confirms.
    auto* third = new ViewController;
    third->navigationItem().rightItem = BarButtonItem::systemDone([&] { confirmed += 10; }, third);
    phone.nav->pushViewController(third, false);
    phone.key(Qt::Key_Return);
    // The count stood at 1, and Done adds 10. Exactly 11 shows that Done fired once and that Save
    // on the earlier screen did not fire as well.
    EXPECT_EQ(confirmed, 11);
}

TEST(DesktopWindow, AFieldTakesTypingAndReturnGoesToTheDelegateFirst) {
    Phone phone;
    auto* screen = new FieldScreen;
    screen->navigationItem().rightItem =
        BarButtonItem::systemDone([&] { screen->setTitle("done"); }, screen);
    phone.nav->pushViewController(screen, false);
    EXPECT_EQ(QApplication::focusWidget(), screen->field) << "focus as the screen opened with";
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    EXPECT_EQ(screen->field->text(), "abc");

    // The delegate is asked at each Return, so its count goes up both times. Its answer decides
    // the rest: the first Return stops at the field and the title stays empty, the second goes on
    // to the Done item.
    screen->delegateTakesReturn = true;
    phone.key(Qt::Key_Return);
    EXPECT_EQ(screen->returns, 1);
    EXPECT_EQ(screen->title(), "") << "the delegate took Return";
    screen->delegateTakesReturn = false;
    phone.key(Qt::Key_Return);
    EXPECT_EQ(screen->returns, 2);
    EXPECT_EQ(screen->title(), "done") << "then the screen's confirming item";
}

TEST(DesktopWindow, TabMovesBetweenFieldsAndTheKeyboardFollows) {
    // The screen is the root here, so its field is loaded and has the focus by the time the phone
    // is built.
    auto* screen = new FieldScreen;
    Phone phone(screen);
    auto* second = new TextField(QRect(10, 50, 300, 30), screen->view());
    // A child added to a widget already on show stays hidden until it is shown, and Tab passes
    // over hidden widgets.
    second->show();
    ASSERT_EQ(QApplication::focusWidget(), screen->field);
    phone.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_FALSE(screen->field->isEditing());
    EXPECT_TRUE(second->isEditing());
    EXPECT_EQ(phone.window.keyboardPanel()->target(), second);
    EXPECT_TRUE(phone.window.isKeyboardShown());
    phone.key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), screen->field);
    // A field that goes away while it edits takes the keyboard with it.
    delete second;
    // The other field was no longer editing, so this deletion is the one that has to take the
    // keyboard down. The panel's target dies here, and the panel must not go on using it.
    delete screen->field;
    screen->field = nullptr;
    EXPECT_FALSE(phone.window.isKeyboardShown());
}

// Both families show their on-screen keyboard while a field edits, across the
// bottom of the screen, as tall as the device's keyboard; its keys type.
TEST(DesktopWindow, PhoneAndTabletShowTheirKeyboardWhileAFieldEdits) {
    struct Case {
        QSize size;
        int height;
    } cases[] = {
        {Window::phoneSize(), 216},
        {Window::tabletSize(), 352},
        {Window::tabletSize(true), 264},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        Window window(c.size);
        auto* screen = new FieldScreen;
        // The window becomes the screen's parent, and so deletes it at the end of each case.
        screen->setParent(&window);
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        QCoreApplication::processEvents();
        ASSERT_TRUE(window.isKeyboardShown());
        KeyboardPanel* keys = window.keyboardPanel();
        // The panel's top is the window's height less the keyboard's own, so its lower edge meets
        // the bottom of the window.
        EXPECT_EQ(keys->geometry(), QRect(0, c.size.height() - c.height, c.size.width(), c.height));
        const QRect q = keys->keyRect("q");
        ASSERT_TRUE(q.isValid());
        EXPECT_LE(keys->keyRect("space").bottom(), c.height) << "the keys fit the panel";
        // Key rectangles are in the panel's own coordinates, so the click goes to the panel and
        // not to the window.
        QTest::mouseClick(keys, Qt::LeftButton, {}, q.center());
        EXPECT_EQ(screen->field->text(), "q");
    }
}

TEST(DesktopWindow, TheKeyboardPanelTypesWhatTheFieldAllows) {
    struct Case {
        KeyboardType keyboard;
        KeyboardPanel::Page page;
        QStringList presses;
        QString typed;
    };
    // Keys are looked up by the label on them; these two symbols are the labels of the shift key
    // and the delete key.
    const QString shift = QStringLiteral("\u21E7"), back = QStringLiteral("\u232B");
    // Shift holds for one letter: after it the key reads "H", and the next one is "i" again. The
    // key ".?123" leads to the digits and "ABC" back to the letters. The decimal pad refuses the
    // second point, so "1", ".", "5", "." leaves "1.5".
    const Case cases[] = {
        {KeyboardType::Default,
         KeyboardPanel::Page::Letters,
         {shift, "H", "i", "space", ".?123", "1", "ABC", "x"},
         "Hi 1x"},
        {KeyboardType::Default, KeyboardPanel::Page::Letters, {"a", "b", back}, "a"},
        {KeyboardType::NumberPad, KeyboardPanel::Page::NumberPad, {"4", "0", back, "2"}, "42"},
        {KeyboardType::DecimalPad, KeyboardPanel::Page::NumberPad, {"1", ".", "5", "."}, "1.5"},
        {KeyboardType::NumbersAndPunctuation, KeyboardPanel::Page::Digits, {"7", "-"}, "7-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto* screen = new FieldScreen;
        // Set before the phone is made, since the screen reads it as its view loads.
        screen->keyboard = c.keyboard;
        Phone phone(screen);
        KeyboardPanel* panel = phone.window.keyboardPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(phone.window.isKeyboardShown());
        EXPECT_EQ(panel->target(), screen->field);
        EXPECT_EQ(panel->page(), c.page);
        for (const QString& label : c.presses) {
            // Asked for anew before each press, because the labels and the page change with the
            // keys already pressed.
            const QRect r = panel->keyRect(label);
            ASSERT_FALSE(r.isEmpty()) << label.toStdString();
            QTest::mouseClick(panel, Qt::LeftButton, {}, r.center());
        }
        EXPECT_EQ(screen->field->text(), c.typed);
        // The label is "Go" because the screen sets that return key type on its field. The number
        // pad page is left out of this check.
        if (c.page != KeyboardPanel::Page::NumberPad) {
            QTest::mouseClick(panel, Qt::LeftButton, {}, panel->keyRect("Go").center());
            EXPECT_EQ(screen->returns, 1) << "the return key carries the field's title and acts";
        }
        screen->field->resignFirstResponder();
        EXPECT_FALSE(phone.window.isKeyboardShown());
    }
    // The tablet has its panel too.
    Window tablet(Window::tabletSize());
    EXPECT_NE(tablet.keyboardPanel(), nullptr);
}

TEST(DesktopWindow, ATextViewGetsFocusAndTheKeyboardToo) {
    class NotesScreen : public ViewController {
    public:
        TextView* notes = nullptr;
        void viewDidLoad() override {
            notes = new TextView(QRect(10, 10, 300, 140), view());
            notes->becomeFirstResponder();
        }
    };
    Phone phone;
    auto* screen = new NotesScreen;
    phone.nav->pushViewController(screen, false);
    EXPECT_EQ(QApplication::focusWidget(), screen->notes);
    ASSERT_TRUE(phone.window.isKeyboardShown());
    KeyboardPanel* panel = phone.window.keyboardPanel();
    EXPECT_EQ(panel->target(), screen->notes);
    EXPECT_EQ(panel->page(), KeyboardPanel::Page::Letters);
    // In a text view the return key enters a line break, where in a text field it asks the
    // delegate.
    for (const char* label : {"o", "k", "return", "y"})
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->keyRect(label).center());
    // Typing on the real keyboard goes on where the panel left the cursor, so "y" and "es" make
    // one word.
    QTest::keyClicks(QApplication::focusWidget(), "es");
    EXPECT_EQ(screen->notes->text(), "ok\nyes");
    phone.key(Qt::Key_Escape);
    EXPECT_EQ(phone.nav->viewControllers().size(), 1) << "Escape still goes back";
    EXPECT_FALSE(phone.window.isKeyboardShown());
}

TEST(DesktopWindow, AlertBoxesDimTheWindowAndTakeTheKeyboard) {
    Phone phone;
    struct Case {
        QString cancel;
        QStringList others;
        QList<Qt::Key> keys;
        int pressed;  // -1: still showing
    };
    // The cancel button is number 0 and the others follow from 1; without a cancel button the
    // others start at 0. The last button has the focus at first and Tab goes round: with "One" and
    // "Two" it starts on 2, moves to 0, then to 1, and Return presses that one. Escape presses the
    // cancel button and does nothing where there is none.
    const Case cases[] = {
        {"Cancel", {"View"}, {Qt::Key_Escape}, 0},
        {"Cancel", {"View"}, {Qt::Key_Return}, 1},
        {"Cancel", {"View"}, {Qt::Key_Tab, Qt::Key_Return}, 0},
        {"Cancel", {"One", "Two"}, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, 1},
        {QString(), {"OK"}, {Qt::Key_Escape}, -1},
        {QString(), {"OK"}, {Qt::Key_Space}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.others.join(",").toStdString());
        // Stays at -1 unless the callback runs, which is how a box that is still showing is told
        // from one that was answered.
        int pressed = -1;
        auto* alert = new AlertView(QString(), "Message", c.cancel, c.others);
        alert->setCallback([&](AlertView*, int i, const QString&) { pressed = i; });
        alert->show();
        QWidget* overlay = alert->overlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->parentWidget(), &phone.window);
        EXPECT_EQ(overlay->geometry(), phone.window.rect()) << "the whole screen is dimmed";
        for (Qt::Key k : c.keys) phone.key(k);
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(AlertView::visibleAlerts().isEmpty(), c.pressed >= 0);
        AlertView::dismissAll();
        // Objects marked for later deletion go only when the event loop gets to them, and
        // processEvents() alone does not delete them. Sending these events here keeps a box of one
        // case from lasting into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(DesktopWindow, TheAlertBoxHasRoundCornersOverTheDimmedWindow) {
    Phone phone;
    // A white screen under the box makes the dimming measurable: the grey seen through it must be
    // neither near black nor still white.
    jl::ui::setBackgroundColor(phone.nav->topViewController()->view(), Qt::white);
    auto* alert = new AlertView("Title", "Message", "OK");
    alert->show();
    QCoreApplication::processEvents();
    const QImage shot = phone.window.grab().toImage();
    QWidget* box = alert->overlay()->findChild<QWidget*>("AlertView");
    ASSERT_NE(box, nullptr);
    // The picture is of the whole window, so the box's corner has to be mapped into the window's
    // coordinates first.
    const QRect r(box->mapTo(&phone.window, QPoint(0, 0)), box->size());
    // One pixel in from the box's corner lies outside its rounding, and three pixels to the left
    // lies outside the box altogether. Both points should therefore show the same dimmed white.
    const QColor corner = shot.pixelColor(r.topLeft() + QPoint(1, 1));
    const QColor beside = shot.pixelColor(r.topLeft() + QPoint(-3, 10));
    EXPECT_EQ(corner, beside) << "the corner shows the dimmed window, not a dark square";
    EXPECT_GT(corner.lightness(), 60);
    EXPECT_LT(corner.lightness(), 230) << "dimmed";
    const QColor inside = shot.pixelColor(r.center().x(), r.bottom() - 4);
    EXPECT_GT(inside.blue(), inside.red() + 20) << "the blue box";
    AlertView::dismissAll();
}

// The box is as tall as its wrapped lines: no line of a long message is cut.
TEST(DesktopWindow, AlertBoxesGrowWithTheirMessage) {
    Phone phone;
    const QString sentence = "Your saved trips could not be read and were moved aside. ";
    // The message is tried at one, three and six sentences, so the box has to measure its text and
    // cannot rely on one fixed height.
    for (int repeat : {1, 3, 6}) {
        SCOPED_TRACE(repeat);
        auto* alert = new AlertView("Title", sentence.repeated(repeat), "Yes", {"Later"});
        alert->show();
        QWidget* box = alert->overlay()->findChild<QWidget*>("AlertView");
        ASSERT_NE(box, nullptr);
        for (QLabel* l : box->findChildren<QLabel*>()) {
            // heightForWidth() gives the height the wrapped text needs at the label's present
            // width; a lower label would cut off its last lines.
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
            EXPECT_LE(l->geometry().bottom(), box->height());
        }
        for (QPushButton* b : box->findChildren<QPushButton*>())
            EXPECT_LE(b->geometry().bottom(), box->height());
        AlertView::dismissAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Boxes shown while one is up (at start: a data folder that cannot be written,
// a missing Bonjour server, a secret store that cannot be written) wait: one box
// at a time over the window, each in the order it was shown, whichever way the
// one before was answered.
TEST(DesktopWindow, AlertBoxesShowOneAtATimeInTheirOrder) {
    Phone phone;
    // Lists the texts of the boxes that can be seen. A waiting box may exist as a hidden widget,
    // so hidden ones are passed over. These alerts have no title, so one box gives one text.
    auto shownBoxes = [&] {
        QStringList out;
        for (QWidget* box : phone.window.findChildren<QWidget*>("AlertView"))
            if (box->isVisible())
                for (QLabel* l : box->findChildren<QLabel*>()) out << l->text();
        return out;
    };
    QStringList answered;
    for (const char* message : {"First", "Second", "Third", "Fourth"}) {
        auto* alert = new AlertView(QString(), QString::fromLatin1(message), "OK", {"View"});
        // The message is captured by value because the callback runs after the loop has moved on;
        // the pointer stays good since it points to a string literal.
        alert->setCallback([&answered, message](AlertView*, int i, const QString&) {
            answered << QStringLiteral("%1:%2").arg(QLatin1String(message)).arg(i);
        });
        alert->show();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(shownBoxes(), QStringList{"First"});
    // "OK" is passed as the cancel button, so Escape answers 0. Return presses "View", the last
    // button, and answers 1.
    phone.key(Qt::Key_Escape);
    EXPECT_EQ(shownBoxes(), QStringList{"Second"});
    phone.key(Qt::Key_Return);
    EXPECT_EQ(shownBoxes(), QStringList{"Third"});
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    // The box on show is deleted without an answer. The next one must still come up, and "Third"
    // must be missing from the list of answers.
    delete AlertView::visibleAlerts().first();  // its owner went
    EXPECT_EQ(shownBoxes(), QStringList{"Fourth"});
    phone.key(Qt::Key_Escape);
    EXPECT_EQ(shownBoxes(), QStringList{});
    EXPECT_EQ(answered, (QStringList{"First:0", "Second:1", "Fourth:0"}));
    AlertView::dismissAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A box shown at start stays above a screen presented after it (the search form
// that slides up over an empty trips list).
TEST(DesktopWindow, AnAlertStaysOverAScreenPresentedAfterIt) {
    Phone phone;
    auto* alert = new AlertView(QString(), "The data folder cannot be written.", "OK");
    alert->show();
    auto* modal = new ViewController;
    jl::ui::setBackgroundColor(modal->view(), Qt::white);
    // Presented without animation, so the new screen is in its final place when the window is
    // asked what lies on top.
    phone.nav->topViewController()->presentModalViewController(modal, false);
    QCoreApplication::processEvents();
    QWidget* box = alert->overlay()->findChild<QWidget*>("AlertView");
    ASSERT_NE(box, nullptr);
    // childAt() gives the topmost visible widget at a point. If the new screen lay over the alert,
    // the answer would be part of that screen and not of the overlay.
    QWidget* hit = phone.window.childAt(box->mapTo(&phone.window, box->rect().center()));
    EXPECT_TRUE(hit && alert->overlay()->isAncestorOf(hit));
    AlertView::dismissAll();
}

// The screen under a full-screen modal screen shows again when it goes, and
// brings itself up to date as whenever it appears.
TEST(DesktopWindow, DismissingAModalScreenTellsTheScreenUnderIt) {
    struct Counting : ViewController {
        int appeared = 0;
        void viewWillAppear(bool) override { ++appeared; }
    };
    auto* root = new Counting;
    Phone phone(root);
    // The screen has already appeared while the phone was built, so the later count is compared
    // with this one. It is taken ahead of the presentation, which means that presenting and
    // dismissing together may add one call and no more.
    const int before = root->appeared;
    root->presentModalViewController(new ViewController, false);
    root->modalViewController()->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(root->appeared, before + 1);
}

// Tab reaches the bar's buttons and marks the one it is on; a click does not.
TEST(DesktopWindow, TabMarksTheBarButtonItReaches) {
    auto* root = new ViewController;
    root->navigationItem().rightItem = new BarButtonItem(
        "Edit", BarButtonItem::Style::Bordered, [] {}, root);
    Phone phone(root);
    root->navigationItemChanged();
    QCoreApplication::processEvents();
    BarButton* edit = nullptr;
    // Only a button on show will do, because Tab cannot reach a hidden one.
    for (auto* b : phone.window.findChildren<BarButton*>())
        if (b->text() == "Edit" && b->isVisible()) edit = b;
    ASSERT_NE(edit, nullptr);
    // Taken before the button has the focus, as the picture the marked button has to differ from.
    const QImage plain = edit->grab().toImage();
    // Stops after six presses, so a button that Tab never reaches fails the check below and does
    // not hang the test.
    for (int i = 0; i < 6 && QApplication::focusWidget() != edit; ++i) phone.key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), edit) << "Tab never reached the bar button";
    EXPECT_TRUE(edit->showsFocusMark());
    EXPECT_NE(edit->grab().toImage(), plain) << "the mark shows";
    // The focus is dropped first, since otherwise the click would land on a button that still
    // carries the mark from Tab.
    edit->clearFocus();
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_FALSE(edit->showsFocusMark());
}

// A label cuts its line exactly where Qt's eliding cuts it, and shrinks to the size
// Qt's measure picks, at every width around the text's own and at widths that take
// it several sizes down or to the smallest, in each font, the first time a text is
// measured in a font and again (the widths are kept per font and text).
TEST(DesktopText, LabelsCutAndShrinkAsQtMeasuresTheirTextInTheirFont) {
    // The last two texts hold characters that Qt measures in a special way. U+009C divides a
    // longer form of a text from a shorter one, and eliding takes the first form that fits; the
    // line separator stands where a line would break.
    const QString texts[] = {
        QStringLiteral("Gate"),
        QStringLiteral("Los Angeles International"),
        QStringLiteral("Line") + QChar(QChar::LineSeparator) + QStringLiteral("and the next"),
        QStringLiteral("Longest form") + QChar(0x9c) + QStringLiteral("Short"),
    };
    const struct {
        double size;
        bool bold;
    } fonts[] = {{17, true}, {17, false}, {12, true}};
    // The size Qt's own measure picks: half a point smaller while the text is as
    // wide as the label or wider, down to the minimum.
    const auto fitted = [](const QString& text, double size, bool bold, int width) {
        // From 17 the sizes tried are 16.5, 16 and so on, down to 8 at the latest. That 8 is the
        // same minimum the shrinking label is given below, so the two have to be changed together.
        while (size > 8 && QFontMetrics(systemFont(size, bold)).horizontalAdvance(text) >= width)
            size -= 0.5;
        return systemFont(size, bold);
    };
    for (const char* round : {"measured first", "measured again"})
        for (const QString& text : texts)
            for (const auto& f : fonts) {
                const QFont font = systemFont(f.size, f.bold);
                const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
                // The text's width is a fraction while labels have whole widths. For an advance of
                // 33.4 the widths tried are 32, 33, 34 and 35, which covers both sides of the
                // point where the text just fits.
                const int below = int(std::floor(advance)), above = int(std::ceil(advance));
                // At 0.62 of its width a text of size 17 has to shrink to about 10.5. At 0.3 it
                // does not fit even at the minimum, since 8 is still about 0.47 of 17, so the
                // shrinking has to stop at 8.
                for (int width : {below - 1, below, above, above + 1, int(advance * 0.8),
                                  int(advance * 0.62), int(advance * 0.3)}) {
                    SCOPED_TRACE(std::string(round) + ", " + text.toStdString() + ", " +
                                 std::to_string(f.size) + (f.bold ? " bold" : "") + ", width " +
                                 std::to_string(width));
                    Label label(QRect(0, 0, width, 23), f.size, f.bold, Qt::black);
                    label.setText(text);
                    EXPECT_EQ(label.displayedText(),
                              QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
                    Label shrinking(QRect(0, 0, width, 23), f.size, f.bold, Qt::black);
                    shrinking.setAdjustsFontSizeToFitWidth(true, 8);
                    shrinking.setText(text);
                    EXPECT_EQ(shrinking.font(), fitted(text, f.size, f.bold, width));
                }
            }
}

TEST(DesktopText, LabelsEndInAnEllipsisOnlyWhenTheTextDoesNotFit) {
    const QString longText = "Brookneal/Campbell County Airport and more";
    struct Case {
        QString text;
        bool shrink;
        bool wrap;
        bool elided;
    };
    // Shrinking comes before cutting: the long text is too wide even at the minimum and is cut as
    // well, while the shorter name fits once it is smaller. A label that wraps shows its text
    // whole.
    const Case cases[] = {{"Short", false, false, false},
                          {longText, false, false, true},
                          {longText, true, false, true},
                          {"Brookneal/Campbell", true, false, false},
                          {longText, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // 200 points; for the text that fits once shrunk, just wide enough at 14.
        const int width = c.shrink && !c.elided
                              ? QFontMetrics(systemFont(14, true)).horizontalAdvance(c.text) + 1
                              : 200;
        Label label(QRect(0, 0, width, 23));
        label.setFontSize(17, true);
        if (c.shrink) label.setAdjustsFontSizeToFitWidth(true, 13);
        if (c.wrap) label.setNumberOfLines(0);
        label.setText(c.text);
        const QString shown = label.displayedText();
        EXPECT_EQ(shown != c.text, c.elided) << shown.toStdString();
        // The limit is lifted for wrapped text, which is measured here as one long line although
        // the label breaks it.
        EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(shown), c.wrap ? 100000 : width);
        if (c.elided) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
            // Without its last character, the ellipsis, the shown text must be the beginning of
            // the original.
            EXPECT_TRUE(c.text.startsWith(shown.chopped(1))) << "cut at a letter's edge";
        }
        if (c.shrink) {
            EXPECT_GE(label.font().pixelSize(), 13) << "never below the minimum";
        }
        if (c.shrink && !c.elided) {
            EXPECT_LT(label.font().pixelSize(), 17) << "shrunk to fit first";
        }
    }
}

// A label made with its size, weight and colour is the label made first and
// given them after.
TEST(DesktopText, LabelsMadeWithTheirStyleAreStyledAsAfterwards) {
    struct Case {
        double size;
        bool bold;
        QColor colour;
    };
    const Case cases[] = {{17, false, Qt::black}, {12, true, Qt::white}, {15.5, false, Qt::gray}};
    QWidget parent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The two labels differ only in how they come by their style. Font, palette, geometry and
        // picture are compared separately, so a failure shows which of them went astray.
        Label made(QRect(5, 6, 120, 23), c.size, c.bold, c.colour, &parent);
        Label styled(QRect(5, 6, 120, 23), &parent);
        styled.setFontSize(c.size, c.bold);
        styled.setTextColor(c.colour);
        for (Label* l : {&made, &styled}) l->setText("Brookneal/Campbell County Airport");
        EXPECT_EQ(made.font(), styled.font());
        EXPECT_EQ(made.font().bold(), c.bold);
        EXPECT_EQ(made.palette(), styled.palette());
        EXPECT_EQ(made.palette().color(QPalette::WindowText), c.colour);
        EXPECT_EQ(made.textColor(), c.colour);
        EXPECT_EQ(made.geometry(), styled.geometry());
        EXPECT_EQ(made.grab().toImage(), styled.grab().toImage());
    }
}

// A label keeps the font it fitted until its text, width or sizes change: after
// each change it shows what a label made afresh in that state shows.
TEST(DesktopText, LabelsFitAgainAfterEveryChange) {
    const QString shortText = "Brookneal";
    const QString longText = "Brookneal/Campbell County Airport and more";
    // The defaults let a case name just the leading fields it alters: {shortText, 60} is a label
    // 60 wide at size 17 with a minimum of 13.
    struct State {
        QString text;
        int width = 200;
        double size = 17, minimum = 13;
        bool shrink = true;
    };
    QWidget parent;
    parent.resize(400, 100);
    parent.show();
    // Builds a label in its final state before it is first shown, so there is no earlier fit it
    // could hold on to. The labels belong to `parent`, which deletes them when the test ends.
    auto make = [&parent](const State& st) {
        auto* l = new Label(QRect(0, 0, st.width, 23), &parent);
        l->setFontSize(st.size, true);
        if (st.shrink) l->setAdjustsFontSizeToFitWidth(true, st.minimum);
        l->setText(st.text);
        l->show();
        return l;
    };
    // `apply` and `to` have to describe the same change: "narrower" resizes to 60, and the state
    // it is compared with is 60 wide.
    struct Case {
        const char* change;
        State from;
        std::function<void(Label*)> apply;
        State to;
    };
    const State fits{shortText}, cut{longText}, narrow{shortText, 60};
    const Case cases[] = {
        {"a longer text", fits, [&](Label* l) { l->setText(longText); }, cut},
        {"a shorter text", cut, [&](Label* l) { l->setText(shortText); }, fits},
        {"narrower", fits, [](Label* l) { l->resize(60, 23); }, narrow},
        {"wider", narrow, [](Label* l) { l->resize(200, 23); }, fits},
        {"a larger size", fits, [](Label* l) { l->setFontSize(20, true); }, {shortText, 200, 20}},
        {"a smaller minimum",
         narrow,
         [](Label* l) { l->setAdjustsFontSizeToFitWidth(true, 8); },
         {shortText, 60, 17, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Label* label = make(c.from);
        QCoreApplication::processEvents();
        const QFont before = label->font();
        const QString shownBefore = label->displayedText();
        c.apply(label);
        QCoreApplication::processEvents();
        Label* fresh = make(c.to);
        QCoreApplication::processEvents();
        EXPECT_EQ(label->font(), fresh->font())
            << label->font().pixelSize() << " against " << fresh->font().pixelSize();
        EXPECT_EQ(label->displayedText(), fresh->displayedText());
        // Guards the test itself. If a change altered neither the font nor the shown text, a label
        // that never fitted again would pass the comparison above.
        EXPECT_TRUE(label->font() != before || label->displayedText() != shownBefore)
            << "the change shows";
    }
}

// What a widget paints over white, its children left out.
QImage painted(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The flags are given because render() would otherwise also draw the window background, which
    // would cover the white the pictures start from.
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A label paints its text as Qt's own label paints it (one line, placed by its
// alignment, cut off by its frame when taller than it), and after each change of
// its text, font, colour, alignment or size it paints what Qt's label paints in
// that state: a text laid out once is drawn again only for the same font and text.
TEST(DesktopText, LabelsPaintTheirTextAsQtsLabelDoes) {
    struct State {
        QString text;
        double size;
        bool bold;
        QColor colour;
        TextAlignment align;
        QSize frame;
    };
    // Gives the reference picture: a Qt label built from nothing for each state, so that no
    // earlier state can show in it. Plain text is set so that Qt does not try to read the text as
    // markup.
    const auto look = [](const State& s) {
        QLabel qt;
        qt.setTextFormat(Qt::PlainText);
        qt.setAttribute(Qt::WA_TranslucentBackground);
        qt.setFont(systemFont(s.size, s.bold));
        QPalette p = qt.palette();
        p.setBrush(QPalette::WindowText, s.colour);
        qt.setPalette(p);
        qt.setAlignment((s.align == TextAlignment::Left     ? Qt::AlignLeft
                         : s.align == TextAlignment::Center ? Qt::AlignHCenter
                                                            : Qt::AlignRight) |
                        Qt::AlignVCenter);
        qt.resize(s.frame);
        qt.setText(s.text);
        return painted(qt);
    };
    const State first{"Departs", 11, false, Qt::gray, TextAlignment::Left, {60, 15}};
    struct Change {
        const char* what;
        std::function<void(Label&, State&)> apply;
    };
    // Each change alters the label and the expected state in one expression: the assignment inside
    // the call hands the new value to both. The changes add up, so every entry starts from where
    // the one before it ended.
    const Change changes[] = {
        {"as made", [](Label&, State&) {}},
        {"another text and size",
         [](Label& l, State& s) {
             l.setText(s.text = "American Airlines 1234");
             l.resize(s.frame = {225, 20});
         }},
        {"another size", [](Label& l, State& s) { l.setFontSize(s.size = 14, s.bold = true); }},
        {"another colour", [](Label& l, State& s) { l.setTextColor(s.colour = Qt::black); }},
        {"to the right",
         [](Label& l, State& s) { l.setTextAlignment(s.align = TextAlignment::Right); }},
        {"wider",
         [](Label& l, State& s) {
             // Text and font stay the same here, but the text is set to the right and must move
             // with the edge. A layout kept from before may be used again, but not the place it
             // was drawn at.
             l.resize(s.frame = {300, 20});
         }},
        {"centred",
         [](Label& l, State& s) { l.setTextAlignment(s.align = TextAlignment::Center); }},
        {"shorter than the text",
         [](Label& l, State& s) {
             l.resize(s.frame = {300, 9});
         }},
        {"the first text again", [](Label& l, State& s) { l.setText(s.text = "Departs"); }},
        {"the first size again",
         [](Label& l, State& s) { l.setFontSize(s.size = 11, s.bold = false); }},
    };
    // One label goes through all the changes. At the end the first text and font are back, while
    // the colour, the alignment and the frame differ from the start, so anything kept for that
    // text must not bring the old look along.
    State state = first;
    Label label(QRect(QPoint(0, 0), first.frame), first.size, first.bold, first.colour);
    label.setText(first.text);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(label, state);
        const QImage shown = painted(label);
        EXPECT_TRUE(shown == look(state)) << "as Qt's label paints it";
        // A label made afresh is compared too. If it matches Qt's picture and the changed label
        // does not, the fault lies in what the changed label kept.
        Label fresh(QRect(QPoint(0, 0), state.frame), state.size, state.bold, state.colour);
        fresh.setTextAlignment(state.align);
        fresh.setText(state.text);
        EXPECT_TRUE(painted(fresh) == shown) << "as a label made in that state";
    }
}

// A label's shadow and a text cut to fit are drawn as QPainter draws the text
// shown, the shadow under the text.
TEST(DesktopText, LabelsPaintTheirShadowAndCutTextAsDrawn) {
    struct Case {
        const char* what;
        QString text;
        QSize size;
        bool shadow;
        TextAlignment align;
    };
    const Case cases[] = {
        {"shadowed", "Trip 1", {280, 30}, true, TextAlignment::Left},
        {"cut",
         "Brookneal/Campbell County Airport and more",
         {120, 20},
         false,
         TextAlignment::Left},
        {"cut and shadowed, centred",
         "Brookneal/Campbell County Airport and more",
         {150, 20},
         true,
         TextAlignment::Center},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Label label(QRect(QPoint(0, 0), c.size), 18, true, Qt::white);
        label.setTextAlignment(c.align);
        if (c.shadow) label.setShadow(QColor(0, 0, 0, 110), QPoint(0, 1));
        label.setText(c.text);
        // The reference draws the text the label says it shows, so this test checks the painting
        // and leaves the choice of where to cut to the tests above.
        const QString shown = label.displayedText();
        QImage drawn(c.size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        {
            // The block ends the painter before the image is compared, so that all drawing is
            // finished by then.
            QPainter p(&drawn);
            p.setFont(label.font());
            const int flags = int(label.alignment());
            if (c.shadow) {
                p.setPen(QColor(0, 0, 0, 110));
                // Drawn first and one point lower, so that the text painted after it covers the
                // shadow where the two overlap.
                p.drawText(label.contentsRect().translated(0, 1), flags, shown);
            }
            p.setPen(Qt::white);
            p.drawText(label.contentsRect(), flags, shown);
        }
        EXPECT_TRUE(painted(label) == drawn);
    }
}

// Supplies as many rows as `count` says at the time of asking, so a test that changes it has to
// call reloadData(). New cells carry the same identifier that is asked for, so that the table can
// hand them out again.
struct Rows : TableViewDataSource {
    int count = 0;
    int numberOfRowsInSection(TableView*, int) override { return count; }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const jl::ui::IndexPath&) override {
        TableViewCell* c = table->dequeueReusableCellWithIdentifier("r");
        return c ? c : new TableViewCell(TableViewCell::Style::Default, "r");
    }
};

TEST(DesktopTable, ScrollIndicatorsOnlyWhileScrollingOrFlashed) {
    Window window(Window::phoneSize());
    auto* table = new TableView(QRect(0, 20, 320, 200), TableView::Style::Plain, &window);
    Rows rows;
    table->setDataSource(&rows);
    window.show();
    struct Case {
        int count;
        bool scrollable;
    };
    // With rows of 44 points, three rows take 132 of the table's 200 and nothing can scroll; sixty
    // rows take 2640.
    for (const Case& c : {Case{3, false}, Case{60, true}}) {
        SCOPED_TRACE(c.count);
        rows.count = c.count;
        table->reloadData();
        EXPECT_FALSE(table->isScrollIndicatorShown()) << "no bar over the rows at rest";
        table->flashScrollIndicators();
        EXPECT_EQ(table->isScrollIndicatorShown(), c.scrollable);
    }
    // The bar lies where the part on show lies in the content: at the top, then
    // at the bottom once scrolled to the end.
    auto darkAt = [&](int y) {
        const QImage img = table->grab().toImage();
        const int x = table->width() - 4;
        return qGray(img.pixel(x, y)) < 200;
    };
    EXPECT_TRUE(darkAt(10));
    EXPECT_FALSE(darkAt(table->height() - 10));
    // Far past the end on purpose: with 2640 points of content and 200 on show the last offset is
    // 2440, and the table has to stop there.
    table->setContentOffset(QPoint(0, 100000), false);
    table->flashScrollIndicators();
    EXPECT_FALSE(darkAt(10));
    EXPECT_TRUE(darkAt(table->height() - 10));
    // The user's scrolling shows it; a scroll made by code does not.
    delete table;
    // A new table is used because the old one has just been flashed, and its bar could still be on
    // show.
    table = new TableView(QRect(0, 20, 320, 200), TableView::Style::Plain, &window);
    table->setDataSource(&rows);
    table->show();
    rows.count = 60;
    table->reloadData();
    table->setContentOffset(QPoint(0, 300), false);
    EXPECT_FALSE(table->isScrollIndicatorShown());
    const QPointF at(100, 100);
    // An angle of -120 is one notch of an ordinary mouse wheel, turned towards the user, which
    // scrolls down. The event goes to the viewport, as the part of a scroll area that receives the
    // wheel.
    QWheelEvent wheel(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(table->viewport(), &wheel);
    EXPECT_GT(table->contentOffset().y(), 300);
    EXPECT_TRUE(table->isScrollIndicatorShown());
    // No results: a short line while the table is empty and a text is set.
    table->setNoResultsText("No results");
    rows.count = 0;
    table->reloadData();
    // The labels in the viewport are searched for the text, and only a visible one counts, since
    // the line may exist hidden while the table has rows.
    bool lineShown = false;
    for (auto* l : table->viewport()->findChildren<Label*>())
        lineShown |= l->isVisible() && l->text() == "No results";
    EXPECT_TRUE(lineShown);
}

// The bar is one rounded rectangle, however long: its pixels are those of one fill
// of it, and painting it starts no threads (Qt's raster engine hands translucent
// fills of many rows to a pool of threads it starts and waits for).
TEST(DesktopTable, TheScrollIndicatorIsOneRoundedBarFilledOnThisThread) {
    Window window(Window::phoneSize());
    window.show();
    Rows rows;
    // The bar's length follows from the share of the content on show. For 200 points of 2640 that
    // would be about 15, so the shortest length of 20 applies, which is also the least the check
    // below accepts.
    struct Case {
        int height, count, offset;
    };
    // Bars of 20 rows (the shortest), 95, 96 and 97 rows, and of some hundreds, at
    // the top, in the middle and at the end of the content (rows of 44 points).
    for (const Case& c :
         {Case{200, 60, 0}, Case{207, 10, 0}, Case{208, 10, 0}, Case{209, 10, 40}, Case{440, 12, 0},
          Case{440, 11, 50}, Case{440, 12, 100000}, Case{440, 30, 300}}) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.count << " " << c.offset);
        // The table is destroyed at the end of each case, before the window and the data source
        // that it uses, both of which were made earlier.
        TableView table(QRect(0, 20, 320, c.height), TableView::Style::Plain, &window);
        table.setDataSource(&rows);
        table.show();
        rows.count = c.count;
        table.reloadData();
        table.setContentOffset(QPoint(0, c.offset), false);
        table.flashScrollIndicators();
        QWidget* bar = nullptr;
        // The bar is recognised by how it behaves: it is a direct child of the table, on show, and
        // lets mouse events through to the rows under it.
        for (QWidget* w : table.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w->testAttribute(Qt::WA_TransparentForMouseEvents)) bar = w;
        ASSERT_NE(bar, nullptr);

        // The pool's threads end (one may still be leaving the process: none may
        // come).
        QThreadPool::globalInstance()->waitForDone();
        // On Linux this directory has one entry for each thread of the process. Where it does not
        // exist both counts are zero and the comparison holds by itself.
        const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).count(); };
        const auto threadsBefore = threads();
        QImage painted(bar->size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        bar->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_LE(threads(), threadsBefore);

        // Where the bar lies: the rows it covers.
        int top = -1, bottom = -1;
        // The image started out fully transparent, so any pixel with some opacity belongs to the
        // bar; the first and the last such row give its extent.
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                if (qAlpha(painted.pixel(x, y)) > 0) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        ASSERT_GE(top, 0);
        EXPECT_GE(bottom - top + 1, 20);
        // The reference takes its top and bottom from the painted bar, so the comparison covers
        // shape, soft edges and colour but not whether the bar lies in the right place.
        QImage one(bar->size(), QImage::Format_ARGB32_Premultiplied);
        one.fill(Qt::transparent);
        {
            QPainter p(&one);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            // The colour is translucent, so a bar put together from overlapping pieces would be
            // darker where they meet and would differ from this single fill.
            p.setBrush(QColor(0, 0, 0, 120));
            p.drawRoundedRect(QRectF(1, top, bar->width() - 3, bottom - top + 1), 2, 2);
        }
        EXPECT_TRUE(painted == one);
    }
}

}  // namespace
