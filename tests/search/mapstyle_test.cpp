/*
 * Checks the map style setting from its stored number to the style drawn, along with the phone and
 * tablet pickers that change it. The number under kSelectMapStyleKey is the state the tests share,
 * so set-up clears it first. A picker is presented over a plain root controller and its rows are
 * clicked; the tests then read the stored value, the check marks and what the target MapScreen
 * noted when the picker called it.
 */
#include "core/mapstyle.h"
#include "platform/foundation/userdefaults.h"
#include "search/listfixture.h"
#include "search/mapselectview.h"

using namespace jl;

namespace {

// A screen with a map: counts the redraws the picker asks for and reads the style
// it would draw.
class MapScreen : public QObject {
    Q_OBJECT
public:
    // Q_INVOKABLE lets the method be called by name on a target known only as a QObject. The style
    // is read during the call, so drawn shows whether the pick was already stored by then.
    Q_INVOKABLE void backToRoot() {
        ++calls;
        drawn = storedMapStyle();
    }
    int calls = 0;
    MapStyle drawn = MapStyle::Standard;
};

class MapStylePicker : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // A value left by an earlier test would count as a choice; with the key removed,
        // storedMapStyleValue() reads 0.
        UserDefaults::standard().removeObject(kSelectMapStyleKey);
    }
    // The rows that carry the check mark.
    static QList<int> checked(MapSelectView* picker) {
        QList<int> rows;
        for (int r = 0; r < 3; ++r) {
            auto* cell = picker->table()->cellForRowAtIndexPath({0, r});
            // A row without a cell counts as unchecked.
            if (cell && cell->accessoryType() == ui::TableViewCell::AccessoryType::Checkmark)
                rows << r;
        }
        return rows;
    }
    // The target is set before the picker is presented, and there is no animation, so a test can
    // click at once. root is kept so that tests can see whether the picker is still up.
    MapSelectView* presentPhonePicker() {
        root = new ui::ViewController;
        show(root);
        auto* picker = new MapSelectView;
        picker->setTarget(&screen);
        root->presentModalViewController(picker, false);
        return picker;
    }

    // GoogleTest builds a new fixture for each test, so calls starts at 0 in each one.
    MapScreen screen;
};

TEST_F(MapStylePicker, StoredValuesReadAsTheStyleTheyDraw) {
    struct Case {
        qint64 stored;
        MapStyle drawn;
    };
    // 1, 2 and 3 are the picker's rows 0, 1 and 2 plus one. 0 means unset; 4, -1 and 7 lie outside
    // the rows and draw as Standard.
    const Case cases[] = {{0, MapStyle::Standard},  {1, MapStyle::Standard},
                          {2, MapStyle::Satellite}, {3, MapStyle::Hybrid},
                          {4, MapStyle::Standard},  {-1, MapStyle::Standard},
                          {7, MapStyle::Standard}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(mapStyleForValue(c.stored), c.drawn);
        // Set-up stores the street map only where nothing was chosen.
        UserDefaults::standard().setInteger(kSelectMapStyleKey, c.stored);
        // Only 0 is replaced, by 1. A stored 7 stays 7 although it draws as Standard.
        storeDefaultMapStyleIfUnset(false);
        EXPECT_EQ(storedMapStyleValue(), c.stored == 0 ? 1 : c.stored);
    }
}

TEST_F(MapStylePicker, PhonePickerStoresCallsBackAndCloses) {
    MapSelectView* picker = presentPhonePicker();
    EXPECT_EQ(picker->table()->geometry(), QRect(0, 240, 320, 240));
    EXPECT_FALSE(picker->table()->isScrollEnabled());
    EXPECT_TRUE(checked(picker).isEmpty()) << "nothing chosen yet";
    EXPECT_EQ(storedMapStyleValue(), 0) << "the phone picker leaves an unset key alone";
    QStringList labels;
    for (int r = 0; r < 3; ++r)
        labels << picker->table()->cellForRowAtIndexPath({0, r})->textLabel()->text();
    EXPECT_EQ(labels, (QStringList{"Standard", "Satelite", "Hybrid"}));

    // Row 2 stores 2 + 1 = 3, which is Hybrid.
    clickCell(picker->table(), {0, 2});
    EXPECT_EQ(storedMapStyleValue(), 3);
    // The picker outlives its closing: its table is read here and it is presented again below.
    EXPECT_EQ(checked(picker), QList<int>{2});
    EXPECT_EQ(screen.calls, 1);
    EXPECT_EQ(screen.drawn, MapStyle::Hybrid) << "the style is stored before the call";
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_FALSE(picker->table()->indexPathForSelectedRow().isValid());

    // The checked row again: stored again, called back again, closed again.
    root->presentModalViewController(picker, false);
    clickCell(picker->table(), {0, 2});
    EXPECT_EQ(storedMapStyleValue(), 3);
    EXPECT_EQ(screen.calls, 2);
    EXPECT_EQ(root->modalViewController(), nullptr);
}

TEST_F(MapStylePicker, ATapAboveTheRowsClosesThePhonePickerWithoutAChoice) {
    UserDefaults::standard().setInteger(kSelectMapStyleKey, 2);
    MapSelectView* picker = presentPhonePicker();
    // The table starts at y = 240, so a point at y = 100 hits the area above the rows.
    QWidget* page = picker->view()->childAt(160, 100);
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page, Qt::LeftButton);
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_EQ(storedMapStyleValue(), 2);
    EXPECT_EQ(screen.calls, 0);
}

TEST_F(MapStylePicker, AStoredValueOutsideTheRowsChecksNothingAndIsReplacedByAPick) {
    // 4 would be row 3 and 7 would be row 6, both past the last row, 2.
    for (qint64 stored : {4, 7}) {
        SCOPED_TRACE(stored);
        UserDefaults::standard().setInteger(kSelectMapStyleKey, stored);
        MapSelectView* picker = presentPhonePicker();
        EXPECT_TRUE(checked(picker).isEmpty());
        clickCell(picker->table(), {0, 1});
        EXPECT_EQ(storedMapStyleValue(), 2);
        EXPECT_EQ(checked(picker), QList<int>{1});
        EXPECT_EQ(screen.drawn, MapStyle::Satellite);
    }
}

TEST_F(MapStylePicker, TabletPickerStoresTheDefaultAndStaysOpen) {
    auto* picker = new SettingsMapIPad;
    picker->setTarget(&screen);
    root = new ui::ViewController;
    show(root);
    root->presentModalViewController(picker, false);
    EXPECT_EQ(storedMapStyleValue(), 1) << "stored before the rows are drawn";
    EXPECT_EQ(checked(picker), QList<int>{0});
    EXPECT_EQ(picker->contentSizeForViewInPopover(), QSize(320, 416));
    EXPECT_EQ(picker->settingTable()->geometry(), QRect(0, 0, 320, 416));
    EXPECT_EQ(picker->titleForHeaderInSection(picker->settingTable(), 0), "Choose Map Style");
    EXPECT_EQ(picker->heightForFooterInSection(picker->settingTable(), 0), 35);
    EXPECT_EQ(picker->heightForFooterInSection(picker->settingTable(), 1), 10);

    clickCell(picker->settingTable(), {0, 1});
    EXPECT_EQ(storedMapStyleValue(), 2);
    EXPECT_EQ(checked(picker), QList<int>{1});
    EXPECT_EQ(root->modalViewController(), picker) << "the tablet picker stays";
    clickCell(picker->settingTable(), {0, 2});
    EXPECT_EQ(checked(picker), QList<int>{2});
    // One call for each of the two picks, though the picker never closed in between.
    EXPECT_EQ(screen.calls, 2);
    EXPECT_EQ(screen.drawn, MapStyle::Hybrid);

    // An out-of-range value already there is not taken for "never chosen".
    UserDefaults::standard().setInteger(kSelectMapStyleKey, 7);
    auto* second = new SettingsMapIPad;
    // Asking for the view loads it without presenting the picker, so the test deletes this one
    // itself.
    second->view();
    EXPECT_EQ(storedMapStyleValue(), 7);
    delete second;
}

}  // namespace

#include "mapstyle_test.moc"
