#include <QUrlQuery>

#include "airport/airportfixture.h"
#include "airport/placedetails.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/annotation.h"
#include "platform/ui/actionsheet.h"
#include "platform/ui/editmenu.h"
#include "screenkit/screenmakers.h"
#include "screenkit/screenstate.h"
#include "services/location/positionservice.h"
#include "support/dialcases.h"
#include "support/testsupport.h"

using namespace jl;

namespace {

QVariantMap number(const char* type, const char* n) {
    return {{QStringLiteral("type"), QString::fromLatin1(type)},
            {QStringLiteral("number"), QString::fromUtf8(n)}};
}

QVariantMap place(QVariantList numbers, QStringList lines = {QStringLiteral("12 Main St"),
                                                             QStringLiteral("Centreville")}) {
    return {{QStringLiteral("titleNoFormatting"), QStringLiteral("Skyline%20%26%20Bar")},
            {QStringLiteral("phoneNumbers"), numbers},
            {QStringLiteral("addressLines"), lines},
            {QStringLiteral("city"), QStringLiteral("Atlanta")},
            {QStringLiteral("region"), QStringLiteral("GA")},
            {QStringLiteral("lat"), QStringLiteral("33.6462")},
            {QStringLiteral("lng"), QStringLiteral("-84.4401")}};
}

// A position source the test drives: it hands out its handlers.
struct FakeSources {
    int made = 0, stopped = 0;
    bool none = false;  // no source at all
    PositionSource::Handlers handlers;
    class Source : public PositionSource {
    public:
        explicit Source(FakeSources& f) : f_(f) {}
        void start() override {}
        void stop() override { ++f_.stopped; }

    private:
        FakeSources& f_;
    };
    PositionService::SourceFactory factory() {
        return [this](PositionSource::Handlers h, QString*) -> std::unique_ptr<PositionSource> {
            if (none) return nullptr;
            ++made;
            handlers = std::move(h);
            return std::make_unique<Source>(*this);
        };
    }
};

// A geocoder the test answers.
class FakeGeocoder : public geocode::ReverseGeocoder {
public:
    quint64 start(double lat, double lon, Done done) override {
        asked.push_back({lat, lon});
        pending = std::move(done);
        return ++id;
    }
    void cancel(quint64 i) override {
        cancelled.push_back(i);
        pending = nullptr;
    }
    void answer(const std::optional<geocode::Placemark>& p) {
        auto d = std::move(pending);
        pending = nullptr;
        if (d) d(p);
    }
    std::vector<std::pair<double, double>> asked;
    std::vector<quint64> cancelled;
    Done pending;
    quint64 id = 0;
};

class PlaceDetailsTest : public AirportTest {
protected:
    void SetUp() override {
        AirportTest::SetUp();
        UserDefaults::standard().removeObject(PositionService::deniedStatusKey());
        services().position().setSourceFactory(sources.factory());
        auto g = std::make_unique<FakeGeocoder>();
        geocoder = g.get();
        services().position().setGeocoder(std::move(g));
    }
    void TearDown() override {
        for (auto* s : ui::ActionSheet::visibleSheets()) delete s;
        ui::MenuController::shared().setMenuVisible(false);
        AirportTest::TearDown();
    }
    DisplayViewController* open(const QVariantMap& p, bool tablet = false) {
        DisplayViewController* s = tablet ? new IPadDisplayViewController(services())
                                          : new DisplayViewController(services());
        s->setDict(p);
        s->setSelectedImageName(QStringLiteral("Hotel.png"));
        show(s);
        return s;
    }
    void knownPosition() {
        screens.currLocation = GeoLocation(33.64, -84.43);
        screens.currPlacemark = std::make_shared<map::Placemark>(
            map::Coordinate{33.64, -84.43},
            QVariantMap{{"Thoroughfare", "1 Runway Rd"}, {"City", "Atlanta"}, {"State", "GA"}});
    }
    void closeWindow() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList numberLabels(ui::TableViewCell* cell) {
        QStringList out;
        for (int k = 0; auto* l = ui::viewWithTag<ui::Label>(cell->contentView(), 11 + k); ++k)
            out << l->text();
        return out;
    }
    // The kinds of the sections as the table shows them, by section number.
    static std::vector<int> kinds(DisplayViewController* s) {
        std::vector<int> out;
        for (int i = 0; i < s->myTableView()->numberOfSections(); ++i)
            out.push_back(s->kindOfSection(i));
        return out;
    }
    FakeSources sources;
    FakeGeocoder* geocoder = nullptr;
};

}  // namespace

// Present sections are numbered from 0 without gaps; number rows are 20 per
// number plus 20, the address row as high as its text plus 25.
TEST_F(PlaceDetailsTest, SectionsAndHeights) {
    knownPosition();
    using K = DisplayViewController::Kind;
    struct Case {
        const char* name;
        QVariantList numbers;
        std::vector<int> kinds;
        std::vector<double> numberHeights;
    } cases[] = {
        {"two phones and a mobile",
         {number("", "555 0100"), number("Mobile", "555 0199"), number("", "555 0101")},
         {K::Phone, K::Mobile, K::Address, K::Directions},
         {60, 40}},
        {"a mobile only",
         {number("Mobile", "555 0199")},
         {K::Mobile, K::Address, K::Directions},
         {40}},
        {"other types only", {number("Fax", "555 0150")}, {K::Address, K::Directions}, {}},
        {"none", {}, {K::Address, K::Directions}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = open(place(c.numbers));
        EXPECT_EQ(kinds(s), c.kinds);
        ui::TableView* t = s->myTableView();
        for (size_t i = 0; i < c.numberHeights.size(); ++i)
            EXPECT_EQ(s->heightForRowAtIndexPath(t, {int(i), 0}), c.numberHeights[i]);
        const int address = int(c.numberHeights.size());
        EXPECT_EQ(t->numberOfRowsInSection(address), 2);
        EXPECT_EQ(s->heightForRowAtIndexPath(t, {address, 0}), 44);
        EXPECT_GE(s->heightForRowAtIndexPath(t, {address, 1}), 25 + 10);
        EXPECT_EQ(text(t->cellForRowAtIndexPath({address, 1}), 2),
                  QStringLiteral("12 Main St, Centreville"));
    }
    // The phone rows show one line per number, in answer order.
    auto* s =
        open(place({number("", "555 0100"), number("Mobile", "555 0199"), number("", "555 0101")}));
    EXPECT_EQ(numberLabels(s->myTableView()->cellForRowAtIndexPath({0, 0})),
              (QStringList{"555 0100", "555 0101"}));
    EXPECT_EQ(numberLabels(s->myTableView()->cellForRowAtIndexPath({1, 0})),
              QStringList{"555 0199"});
    EXPECT_EQ(s->heightForRowAtIndexPath(s->myTableView(), {2, 1}),
              25 + ui::sizeWithFont(QStringLiteral("12 Main St, Centreville"),
                                    ui::systemFont(12, true), 190)
                       .height());
}

// One number dials at once, as every screen that dials does (the number as
// written, or an alert that it cannot be); several are offered in a sheet in answer order, then
// cancel.
TEST_F(PlaceDetailsTest, CallsOnThePhone) {
    for (const jltest::DialCase& c : jltest::kDialCases) {
        for (const char* type : {"", "Mobile"}) {
            SCOPED_TRACE(std::string(c.written) + " " + type);
            opened.clear();
            auto* one = open(place({number(type, c.written)}));
            clickCell(one->myTableView(), {0, 0});
            EXPECT_EQ(jltest::encoded(opened), jltest::dialledFor(c));
            EXPECT_EQ(jltest::saidCannotDial(c), !c.dialled);
            EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty());
        }
    }

    opened.clear();
    auto* two = open(place({number("", "555 0100"), number("", "+1 (404) 555 0101")}));
    clickCell(two->myTableView(), {0, 0});
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1);
    ui::ActionSheet* sheet = ui::ActionSheet::visibleSheets().front();
    EXPECT_EQ(sheet->buttonTitles(), (QStringList{"555 0100", "+1 (404) 555 0101", "cancel"}));
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->dismissWithClickedButtonIndex(1, true);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("tel:+1(404)5550101"));
    clickCell(two->myTableView(), {0, 0});
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1);
    ui::ActionSheet::visibleSheets().front()->dismissWithClickedButtonIndex(2, true);
    EXPECT_EQ(opened.size(), 1u);
}

// Both forms of the route query, exactly; outside text cannot add a parameter.
TEST_F(PlaceDetailsTest, DirectionsQueries) {
    Deployment::shared().set(QStringLiteral("maps/host"), QStringLiteral("maps.example"));
    const QVariantMap p = place({});
    struct Case {
        const char* name;
        QVariantMap place;
        const char *location, *ll;
        const char* url;  // nullptr: nothing opens
    } cases[] = {
        {"address known", p, "1 Runway Rd,Atlanta,GA", "33.64,-84.43",
         "http://maps.example/?z=0.03&saddr=1%20Runway%20Rd,Atlanta,GA@33.64,-84.43"
         "&daddr=Skyline%20%26%20Bar,Atlanta,GA@33.6462,-84.4401"},
        {"coordinates only", p, "", "33.64,-84.43",
         "http://maps.example/?z=0.03&saddr=@33.64,-84.43"
         "&daddr=Skyline%20%26%20Bar,Atlanta,GA@33.6462,-84.4401"},
        {"no position", p, "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = DisplayViewController::directionsURL(
            c.place, QString::fromUtf8(c.location), QString::fromUtf8(c.ll));
        if (!c.url) {
            EXPECT_FALSE(url);
            continue;
        }
        ASSERT_TRUE(url);
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromLatin1(c.url));
    }
    // A place's coordinates that are no numbers, and a city with "&", add nothing.
    QVariantMap bad = p;
    bad.insert(QStringLiteral("lat"), QStringLiteral("1&format=x"));
    bad.insert(QStringLiteral("city"), QStringLiteral("A&b=c"));
    const auto url = DisplayViewController::directionsURL(bad, {}, QStringLiteral("1,2"));
    ASSERT_TRUE(url);
    const QUrlQuery q(*url);
    EXPECT_EQ(q.queryItems().size(), 3);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("daddr"), QUrl::FullyDecoded),
              QStringLiteral("Skyline & Bar,A&b=c,GA"));
    Deployment::shared().reset();
}

// The first screen looks the position up, then its address, and only then
// shows Directions; a second screen of the run takes both without a lookup.
TEST_F(PlaceDetailsTest, PositionFoundOnceAndReused) {
    using K = DisplayViewController::Kind;
    auto* first = open(place({}));
    EXPECT_EQ(sources.made, 1);
    EXPECT_TRUE(first->lookingUp());
    EXPECT_EQ(kinds(first), std::vector<int>{K::Address});

    sources.handlers.fix({33.6407, -84.4277, {}});
    EXPECT_FALSE(first->lookingUp());
    EXPECT_EQ(first->currentLocationll(), QStringLiteral("33.6407,-84.4277"));
    ASSERT_EQ(geocoder->asked.size(), 1u);
    EXPECT_EQ(kinds(first), std::vector<int>{K::Address});  // no reload before the address
    geocoder->answer(geocode::Placemark{"Airport Blvd", "Atlanta", "GA"});
    EXPECT_EQ(first->currentLocation(), QStringLiteral("Airport Blvd,Atlanta,GA"));
    EXPECT_EQ(kinds(first), (std::vector<int>{K::Address, K::Directions}));
    clickCell(first->myTableView(), {1, 0});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(first->destinationAddress(), QStringLiteral("Skyline & Bar"));
    EXPECT_TRUE(opened[0]
                    .query(QUrl::FullyEncoded)
                    .contains(QStringLiteral("saddr=Airport%20Blvd,Atlanta,GA@33.6407,-84.4277")));

    ASSERT_TRUE(screens.currLocation && screens.currPlacemark);
    EXPECT_EQ(*screens.currLocation, GeoLocation(33.6407, -84.4277));
    EXPECT_EQ(screens.currPlacemark->addressDictionary().value("City"), "Atlanta");
    const QString location = first->currentLocation();
    auto* second = open(place({}));
    EXPECT_EQ(sources.made, 1);
    EXPECT_FALSE(second->lookingUp());
    EXPECT_EQ(kinds(second), (std::vector<int>{K::Address, K::Directions}));
    EXPECT_EQ(second->currentLocation(), location);
    EXPECT_EQ(second->currentLocationll(), QStringLiteral("33.6407,-84.4277"));
}

// The device's position goes into the directions address as the shortest
// decimal that reads back as the same position, without a fix's binary noise.
TEST_F(PlaceDetailsTest, DirectionsCarryTheDevicePositionShort) {
    using K = DisplayViewController::Kind;
    auto* screen = open(place({}));
    sources.handlers.fix({33.6407, -84.42760000000001, {}});  // 84° 25.656' W from a receiver
    EXPECT_EQ(screen->currentLocationll(), QStringLiteral("33.6407,-84.4276"));
    geocoder->answer(geocode::Placemark{"Airport Blvd", "Atlanta", "GA"});
    ASSERT_EQ(kinds(screen), (std::vector<int>{K::Address, K::Directions}));
    jltest::clickRowInWindow(screen->myTableView(), {1, 0});
    ASSERT_EQ(opened.size(), 1u);
    const QString query = opened[0].query(QUrl::FullyEncoded);
    EXPECT_TRUE(query.contains(QStringLiteral("saddr=Airport%20Blvd,Atlanta,GA@33.6407,-84.4276&")))
        << query.toStdString();
}

// A placemark without a street leaves only the coordinates, for this screen and
// the next; a failed geocoding reloads nothing; a screen that goes away stops
// its lookup and its geocoding.
TEST_F(PlaceDetailsTest, PlacemarkWithoutStreet) {
    using K = DisplayViewController::Kind;
    auto* s = open(place({}));
    sources.handlers.fix({1.5, 2.5, {}});
    geocoder->answer(geocode::Placemark{"", "Ely", "Cambs"});
    EXPECT_TRUE(s->currentLocation().isNull());
    EXPECT_EQ(kinds(s), (std::vector<int>{K::Address, K::Directions}));
    clickCell(s->myTableView(), {1, 0});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].query(QUrl::FullyEncoded).contains(QStringLiteral("saddr=@1.5,2.5&")));

    // The next screen takes the same: no lookup, coordinates only.
    auto* next = open(place({}));
    EXPECT_EQ(sources.made, 1);
    EXPECT_TRUE(next->currentLocation().isNull());
    EXPECT_EQ(next->currentLocationll(), QStringLiteral("1.5,2.5"));
}

TEST_F(PlaceDetailsTest, FailedGeocodingAndLeaving) {
    auto* failing = open(place({}));
    sources.handlers.fix({1.5, 2.5, {}});
    geocoder->answer(std::nullopt);
    EXPECT_EQ(failing->currentLocationll(), QStringLiteral("1.5,2.5"));
    EXPECT_EQ(failing->mapDict().size(), 1);  // the table was not reloaded

    open(place({}));
    const int stopped = sources.stopped;
    closeWindow();
    EXPECT_EQ(sources.stopped, stopped + 1);
    open(place({}));
    sources.handlers.fix({1.5, 2.5, {}});
    ASSERT_TRUE(geocoder->pending);
    const quint64 id = geocoder->id;
    closeWindow();
    EXPECT_EQ(geocoder->cancelled, std::vector<quint64>{id});
}

// A refusal raises the counter, another failure does not, a missing source
// counts as a refusal; after the fifth refusal no screen looks anything up.
TEST_F(PlaceDetailsTest, RefusalsStopTheLookups) {
    UserDefaults& d = UserDefaults::standard();
    const QString key = PositionService::deniedStatusKey();
    open(place({}));
    sources.handlers.failed(PositionSource::Error::Other);
    EXPECT_FALSE(d.hasKey(key));
    for (int i = 0; i < 4; ++i) {
        auto* s = open(place({}));
        ASSERT_TRUE(s->lookingUp()) << i;
        sources.handlers.failed(PositionSource::Error::Denied);
        EXPECT_FALSE(s->lookingUp());
        EXPECT_EQ(d.stringForKey(key), QString::number(i));
    }
    sources.none = true;
    open(place({}));
    runMainLoopUntil([&] { return d.stringForKey(key) == QLatin1String("4"); }, 2);
    EXPECT_EQ(d.stringForKey(key), QStringLiteral("4"));

    sources.none = false;
    const int made = sources.made;
    auto* s = open(place({}));
    EXPECT_FALSE(s->lookingUp());
    EXPECT_EQ(s->mapDict().size(), 1);  // the phone shows no Directions
    auto* t = open(place({}), true);
    EXPECT_FALSE(t->lookingUp());
    EXPECT_EQ(sources.made, made);
}

// The tablet: numbers offer Copy (every number of the row's type, each with a
// line break, one label per number), the address copies, Directions always
// shows and does nothing without a position; headers 20 high, popover size.
TEST_F(PlaceDetailsTest, TabletCopiesAndDirections) {
    using K = DisplayViewController::Kind;
    auto* s = static_cast<IPadDisplayViewController*>(open(
        place({number("", "555 0100"), number("Mobile", "555 0198"), number("Mobile", "555 0199")}),
        true));
    ui::TableView* t = s->myTableView();
    EXPECT_EQ(kinds(s), (std::vector<int>{K::Phone, K::Mobile, K::Address, K::Directions}));
    EXPECT_EQ(s->preferredSize(), QSize(320, 416));
    EXPECT_EQ(s->heightForHeaderInSection(t, 2), 20);
    EXPECT_EQ(s->titleForHeaderInSection(t, 0), QStringLiteral("  "));
    EXPECT_EQ(numberLabels(t->cellForRowAtIndexPath({1, 0})),
              (QStringList{"555 0198", "555 0199"}));
    EXPECT_EQ(s->heightForRowAtIndexPath(t, {1, 0}), 60);

    ui::MenuController& menu = ui::MenuController::shared();
    struct Case {
        ui::IndexPath row;
        int selection;
        const char* copied;
    } cases[] = {
        {{1, 0}, 2, "555 0198\n555 0199\n"},
        {{0, 0}, 1, "555 0100\n"},
        {{2, 1}, 3, "12 Main St, Centreville"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        clickCell(t, c.row);
        EXPECT_TRUE(menu.isMenuVisible());
        EXPECT_EQ(s->copySelection(), c.selection);
        menu.pressCopy();
        EXPECT_FALSE(menu.isMenuVisible());
        EXPECT_EQ(ui::pasteboardString(), QString::fromLatin1(c.copied));
    }
    EXPECT_TRUE(opened.empty());
    clickCell(t, {3, 0});
    EXPECT_TRUE(opened.empty());  // no position known
}

// The phone's address row offers Copy; without address lines it copies "".
TEST_F(PlaceDetailsTest, PhoneCopiesTheAddress) {
    auto* s = open(place({}, {}));
    ui::setPasteboardString(QStringLiteral("before"));
    clickCell(s->myTableView(), {0, 1});
    ASSERT_TRUE(ui::MenuController::shared().isMenuVisible());
    ui::MenuController::shared().pressCopy();
    EXPECT_EQ(ui::pasteboardString(), QString());
    clickCell(s->myTableView(), {0, 0});  // the address title row does nothing
    EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
}

// The tablet's list: titles unescaped, the category as its title, a row opens
// the place's tablet screen in the same navigation stack.
TEST_F(PlaceDetailsTest, TabletListOpensAPlace) {
    QVariantMap other = place({});
    other.insert(QStringLiteral("titleNoFormatting"), QStringLiteral("Harbor Hotel"));
    auto* list = static_cast<ListViewController*>(screens::makeListViewController(
        services(), {place({}), other}, QStringLiteral("Hotel.png"), QStringLiteral("Hotels")));
    show(list);
    EXPECT_EQ(list->title(), QStringLiteral("Hotels"));
    EXPECT_EQ(list->preferredSize(), QSize(320, 416));
    ui::TableView* t = list->tableView();
    ASSERT_EQ(t->numberOfRowsInSection(0), 2);
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 1})->textLabel()->text(),
              QStringLiteral("Harbor Hotel"));
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 0})->textLabel()->text(),
              QStringLiteral("Skyline & Bar"));
    clickCell(t, {0, 1});
    auto* top = qobject_cast<IPadDisplayViewController*>(nav->topViewController());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->dict(), other);
    EXPECT_EQ(top->selectedCatgry(), QStringLiteral("Hotels"));
    EXPECT_EQ(top->selectedImageName(), QStringLiteral("Hotel.png"));
}

// The whole way: the position from the NMEA log through the positioning
// module, its address from the stand-in's reverse geocoding, then Directions
// from that address; a second screen shows it at once.
TEST_F(PlaceDetailsTest, PositionFromTheLogAndTheStandin) {
    startStandin();
    services().position().setSourceFactory({});
    services().position().setGeocoder(nullptr);
    Deployment::shared().set(
        QStringLiteral("position/nmea"),
        jltest::dataPath(QStringLiteral("../../resources/position/demo-atl.nmea")));
    auto* s = open(place({}));
    ASSERT_TRUE(s->lookingUp());
    runMainLoopUntil([&] { return !s->currentLocation().isEmpty(); }, 10);
    EXPECT_TRUE(s->currentLocation().contains(QStringLiteral(",Atlanta,")))
        << s->currentLocation().toStdString();
    EXPECT_TRUE(s->currentLocationll().startsWith(QStringLiteral("33.640")));
    EXPECT_EQ(s->mapDict().size(), 2);
    bool asked = false;
    for (const auto& r : server->requests()) asked = asked || r.path == "/reverse";
    EXPECT_TRUE(asked);

    auto* next = open(place({}));
    EXPECT_FALSE(next->lookingUp());
    EXPECT_EQ(next->mapDict().size(), 2);
    EXPECT_EQ(services().position().lookupsStarted(), 1);
}
