/*
 * Exercises three helpers: typed settings that survive in an ini file, a table of texts with
 * printf-like formats, and percent-encoding of single URL values. The settings test works on a
 * temporary file. The table is one shared object, so its test changes global state and has to put
 * the mode and the entries back for later tests.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/foundation/strings.h"
#include "platform/foundation/urlencode.h"
#include "platform/foundation/userdefaults.h"

using namespace jl;

TEST(UserDefaults, TypedReadsAbsentValuesAndPersistence) {
    QTemporaryDir dir;
    const QString file = dir.filePath("defaults.ini");
    {
        // The inner scope destroys this object before the file is opened again, so the values read
        // below must have come from disk.
        UserDefaults d(file);
        EXPECT_EQ(d.integerForKey("SelectMapStyle"), 0);
        EXPECT_FALSE(d.boolForKey("CalendarSync"));
        EXPECT_EQ(d.stringForKey("APNSDeviceToken"), QString());
        EXPECT_FALSE(d.objectForKey("nothing").isValid());
        d.setInteger("SelectMapStyle", 3);
        d.setBool("CalendarSync", true);
        d.setString("APNSDeviceToken", "ab01");
        d.setDouble("ratio", 2.5);
        EXPECT_TRUE(d.synchronize());
    }
    UserDefaults again(file);
    EXPECT_EQ(again.integerForKey("SelectMapStyle"), 3);
    EXPECT_TRUE(again.boolForKey("CalendarSync"));
    EXPECT_EQ(again.stringForKey("APNSDeviceToken"), "ab01");
    EXPECT_DOUBLE_EQ(again.doubleForKey("ratio"), 2.5);
    again.removeObject("APNSDeviceToken");
    EXPECT_FALSE(again.hasKey("APNSDeviceToken"));
}

TEST(StringTable, LookupMissingKeyFormatsAndKeysMode) {
    auto& table = StringTable::shared();
    const bool keys = table.keysMode();
    table.setKeysMode(false);
    table.setEntries({{"NoFlightsFound", "No flights found."},
                      {"DelayedFormat1", "%d hr %d min late"},
                      {"Positional", "%2$@ before %1$@"},
                      {"Percent", "%.1f%% done"}});
    EXPECT_EQ(table.text("NoFlightsFound"), "No flights found.");
    EXPECT_EQ(table.text("UnknownKey"), "UnknownKey");
    EXPECT_EQ(trf("DelayedFormat1", 1, 15), "1 hr 15 min late");
    EXPECT_EQ(trf("Positional", QString("A"), QString("B")), "B before A");
    EXPECT_EQ(trf("Percent", 42.26), "42.3% done");

    table.setKeysMode(true);
    EXPECT_EQ(table.text("NoFlightsFound"), "NoFlightsFound");
    EXPECT_EQ(trf("DelayedFormat1", 1, 15), "DelayedFormat1 1 15");
    table.setKeysMode(keys);
    // setEntries replaced texts that other tests use, so the bundled English ones are loaded
    // again.
    table.load(QStringLiteral(JETLORE_DEFAULT_BUNDLE_DIR) + "/en.strings");
}

TEST(UrlEncoding, ValuesEncodeOnTheirOwnAndCodesStayTheSame) {
    const std::pair<QString, QString> cases[] = {
        {"AA", "AA"},
        {"0123", "0123"},
        {"2026-12-14", "2026-12-14"},
        {"12#", "12%23"},
        {"1&x=y", "1%26x%3Dy"},
        {"a b+c/d", "a%20b%2Bc%2Fd"},
        {"Zürich", "Z%C3%BCrich"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percentEncode(in), out) << in.toStdString();
}
