#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "platform/foundation/keyedarchive.h"

// The records of a TripIt list answer as the TripIt tables keep them: the
// `Tripit` rows hold the archive of one Trip, the `tripitobjects` rows the archive
// of one AirObject. Every record archives each field under its own name: texts
// and nested records as objects, whole numbers as integers, flags as booleans.
namespace jl {

// A date and time as TripIt writes it: "yyyy-MM-dd", "HH:mm:ss", a zone name
// and the offset from UTC ("-05:00").
class DateAndTime : public Archivable {
public:
    static constexpr const char* kClassName = "DateAndTime";
    QString date, time, timezone, utc_offset;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<DateAndTime> fromCoder(KeyedDecoder& coder);
};

class Image : public Archivable {
public:
    static constexpr const char* kClassName = "Image";
    QString caption, url;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<Image> fromCoder(KeyedDecoder& coder);
};

class Traveler : public Archivable {
public:
    static constexpr const char* kClassName = "Traveler";
    QString first_name, middle_name, last_name, frequent_traveler_num, frequent_traveler_supplier,
        meal_preference, seat_preference, ticket_num;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<Traveler> fromCoder(KeyedDecoder& coder);
};

class Address : public Archivable {
public:
    static constexpr const char* kClassName = "Address";
    QString address, addr1, addr2, city, state, zip, country;
    double latitude = 0, longitude = 0;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<Address> fromCoder(KeyedDecoder& coder);
};

// The header of a TripIt object: its id, its trip's id and its images.
class ObjectData : public Archivable {
public:
    static constexpr const char* kClassName = "ObjectData";
    qint64 Objid = 0;
    qint64 trip_id = 0;
    QString relative_url, display_name;
    std::optional<QList<std::shared_ptr<jl::Image>>> Image;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<ObjectData> fromCoder(KeyedDecoder& coder);
};

// The booking details of a TripIt object.
class ReservationObject : public Archivable {
public:
    static constexpr const char* kClassName = "ReservationObject";
    std::shared_ptr<DateAndTime> CancellationDateTime;
    QString booking_date, booking_rate, booking_site_conf_num, booking_site_name,
        booking_site_phone, booking_site_url, supplier_conf_num, supplier_contact,
        supplier_email_address, supplier_name, supplier_phone, supplier_url;
    bool is_purchased = false;
    QString notes, restrictions, total_cost;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<ReservationObject> fromCoder(KeyedDecoder& coder);
};

// One flight of a TripIt air booking.
class AirSegment : public Archivable {
public:
    static constexpr const char* kClassName = "AirSegment";
    QString segmentId;
    std::shared_ptr<DateAndTime> StartDateTime, EndDateTime;
    QString start_airport_code, start_city_name, end_airport_code, end_city_name;
    QString start_gate, start_terminal, end_gate, end_terminal;
    QString marketing_airline, marketing_airline_code, marketing_flight_number;
    QString operating_airline, operating_airline_code, operating_flight_number;
    QString aircraft, distance, duration, entertainment, meal, notes, ontime_perc, seats,
        service_class, stops;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<AirSegment> fromCoder(KeyedDecoder& coder);
};

// One TripIt air booking: its flights, travellers, header and booking details.
class AirObject : public Archivable {
public:
    static constexpr const char* kClassName = "AirObject";
    std::optional<QList<std::shared_ptr<AirSegment>>> Segment;
    std::optional<QList<std::shared_ptr<jl::Traveler>>> Traveler;
    std::shared_ptr<ObjectData> objObject;
    std::shared_ptr<ReservationObject> reserveObject;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<AirObject> fromCoder(KeyedDecoder& coder);
    // The classes an air object's archive may hold (made once).
    static const ArchiveClassSet& archiveClasses();
};

// One TripIt trip.
class Trip : public Archivable {
public:
    static constexpr const char* kClassName = "Trip";
    qint64 Tripid = 0;
    QString relative_url, start_date, end_date, description, display_name, image_url;
    bool is_private = false, is_traveler = false;
    QString primary_location;
    QByteArray image_data;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<Trip> fromCoder(KeyedDecoder& coder);
    static const ArchiveClassSet& archiveClasses();
};

// Every TripIt record class (with Address, which no stored record holds).
const ArchiveClassSet& tripItRecordClasses();

}  // namespace jl
