// The archived TripIt records: every field under its own name, read back alike.
#include "core/tripitrecords.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace jl;

namespace {

// Drops the class marker that the description adds to each record, leaving only field names.
// Sorting here and in sorted() makes the comparison independent of order.
QStringList keysOf(const QJsonObject& o) {
    QStringList k = o.keys();
    k.removeAll(QStringLiteral("$class"));
    k.sort();
    return k;
}

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

// Only the date varies between calls; the fixed time, zone and offset let a test check that the
// nested record came back whole.
std::shared_ptr<DateAndTime> when(const char* date) {
    auto d = std::make_shared<DateAndTime>();
    d->date = QString::fromUtf8(date);
    d->time = QStringLiteral("07:45:00");
    d->timezone = QStringLiteral("Asia/Tokyo");
    d->utc_offset = QStringLiteral("+09:00");
    return d;
}

TEST(TripItRecords, AirObjectArchivesEveryFieldUnderItsName) {
    auto air = std::make_shared<AirObject>();
    auto seg = std::make_shared<AirSegment>();
    seg->StartDateTime = when("2011-06-05");
    seg->EndDateTime = when("2011-06-06");
    seg->segmentId = QStringLiteral("s1");
    seg->marketing_flight_number = QStringLiteral("2");
    seg->stops = QStringLiteral("0");
    // Set to empty on purpose, while operating_flight_number is left unset: the two must come back
    // as different values, empty and null.
    seg->notes = QStringLiteral("");
    air->Segment = QList<std::shared_ptr<AirSegment>>{seg};
    auto traveler = std::make_shared<Traveler>();
    traveler->first_name = QStringLiteral("Ada");
    traveler->ticket_num = QStringLiteral("0571234");
    air->Traveler = QList<std::shared_ptr<Traveler>>{traveler};
    air->objObject = std::make_shared<ObjectData>();
    air->objObject->Objid = 77;
    air->objObject->trip_id = 555;
    auto image = std::make_shared<Image>();
    image->caption = QStringLiteral("map");
    image->url = QStringLiteral("https://example.invalid/map.png");
    air->objObject->Image = QList<std::shared_ptr<Image>>{image};
    air->reserveObject = std::make_shared<ReservationObject>();
    air->reserveObject->CancellationDateTime = when("2011-06-01");
    air->reserveObject->is_purchased = true;
    air->reserveObject->supplier_conf_num = QStringLiteral("Q7X2PL");

    const QByteArray bytes = KeyedArchiver::archivedData(*air);
    QString error;
    // Reading needs the list of classes the archive may name, here the booking with its nested
    // records; error receives the reason when the result is null.
    auto back =
        KeyedUnarchiver::unarchiveObject<AirObject>(bytes, AirObject::archiveClasses(), &error);
    ASSERT_TRUE(back) << error.toStdString();
    // Segment can be absent as well as empty, so presence is tested before size. Both are
    // assertions because the next line takes a reference to element 0.
    ASSERT_TRUE(back->Segment && back->Segment->size() == 1);
    const AirSegment& s = *back->Segment->at(0);
    EXPECT_EQ(s.segmentId, "s1");
    EXPECT_EQ(s.marketing_flight_number, "2");
    EXPECT_TRUE(s.operating_flight_number.isNull());
    EXPECT_FALSE(s.notes.isNull()) << "an empty text stays an empty text";
    EXPECT_EQ(s.StartDateTime->utc_offset, "+09:00");
    EXPECT_EQ(s.EndDateTime->date, "2011-06-06");
    // The leading zero survives only because ticket numbers are kept as text.
    EXPECT_EQ(back->Traveler->at(0)->ticket_num, "0571234");
    EXPECT_EQ(back->objObject->Objid, 77);
    EXPECT_EQ(back->objObject->trip_id, 555);
    EXPECT_EQ(back->objObject->Image->at(0)->url, image->url);
    EXPECT_TRUE(back->reserveObject->is_purchased);
    EXPECT_EQ(back->reserveObject->CancellationDateTime->date, "2011-06-01");
    EXPECT_EQ(back->reserveObject->supplier_conf_num, "Q7X2PL");

    // The keys are the field names; numbers and flags inline, not as texts.
    const QJsonObject json = KeyedArchiver::jsonDescription(ArchiveValue::object(air)).toObject();
    // These are the four fields filled above.
    EXPECT_EQ(keysOf(json), sorted({"Segment", "Traveler", "objObject", "reserveObject"}));
    const QJsonObject header = json.value("objObject").toObject();
    // relative_url and display_name were never set, yet their keys are expected: an unset text is
    // still written under its name. A new archived field in ObjectData must be added to this list.
    EXPECT_EQ(keysOf(header),
              sorted({"Objid", "trip_id", "relative_url", "display_name", "Image"}));
    // Qt reports every JSON number as a double, so this tells a number from a text, not an integer
    // from a fraction.
    EXPECT_TRUE(header.value("Objid").isDouble());
    EXPECT_TRUE(json.value("reserveObject").toObject().value("is_purchased").isBool());
    // Elements of a list carry their own class name, which is what the reader checks against the
    // allowed classes.
    EXPECT_EQ(json.value("Segment").toArray().at(0).toObject().value("$class").toString(),
              "AirSegment");
}

TEST(TripItRecords, TripAndAddressReadBack) {
    Trip t;
    t.Tripid = 123;
    t.display_name = QStringLiteral("Summer");
    t.is_private = true;
    // Raw bytes rather than text, with the length given, to show that binary data passes through
    // unchanged.
    t.image_data = QByteArray("\x01\x02", 2);
    auto back = KeyedUnarchiver::unarchiveObject<Trip>(KeyedArchiver::archivedData(t),
                                                       Trip::archiveClasses());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Tripid, 123);
    EXPECT_EQ(back->display_name, "Summer");
    EXPECT_TRUE(back->is_private);
    // Never set on t, so this checks that the default comes back and that the neighbouring
    // is_private flag did not leak into it.
    EXPECT_FALSE(back->is_traveler);
    EXPECT_EQ(back->image_data, t.image_data);

    Address a;
    a.city = QStringLiteral("Tokyo");
    a.latitude = 35.76;
    // Address is read with the class list shared by the TripIt records, where Trip above used its
    // own.
    auto ab = KeyedUnarchiver::unarchiveObject<Address>(KeyedArchiver::archivedData(a),
                                                        tripItRecordClasses());
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->city, "Tokyo");
    EXPECT_DOUBLE_EQ(ab->latitude, 35.76);
}

// A store's archive names its classes; one outside the allow-list is refused.
TEST(TripItRecords, TripArchiveIsNotReadAsABooking) {
    Trip t;
    QString error;
    // The same kind of archive reads back as a Trip in the test above, so the refusal comes from
    // the class requested and the list given, not from damaged bytes. A null result is not enough:
    // the caller must also get a reason in error.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObject<AirObject>(KeyedArchiver::archivedData(t),
                                                             AirObject::archiveClasses(), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
