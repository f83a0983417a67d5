#include "answerparsers.h"

#include <QThread>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/codelookups.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/textblock.h"
#include "platform/foundation/xmlreader.h"
#include "platform/geo/geo.h"

namespace jl {

QString updateDate(const QString& serviceTime) {
    if (serviceTime.isNull()) return QString();
    QString s = serviceTime;
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    return dot < 0 ? s : s.left(dot);
}

namespace {

// Attribute tables: attribute name, the field it fills, and whether it is a service
// time to convert. All values of one element are made together in one block
// (TextBlock): one allocation per element instead of one per value. Measured on a
// busy airport's answer, sharing a value with the previous record's equal one
// costs more than making it again (a reference count taken and later given back,
// against a few characters written), and so does looking texts up in a table of
// the answer's texts.
enum TextKind { kText, kTime };

template <class T>
struct AttrField {
    const char* name;
    QString T::*field;
    TextKind kind = kText;
};

template <class T, size_t N>
class AttrTable {
public:
    explicit AttrTable(const AttrField<T> (&fields)[N]) : fields_(fields) {
        for (const auto& f : fields) {
            const std::string_view name(f.name);
            size_t i = slotOf(name);
            while (slots_[i].field) i = (i + 1) & (kSlots - 1);
            slots_[i] = {name, &f};
        }
    }
    // Sets every field whose attribute is present.
    void apply(T& record, const XmlAttributes& a) const {
        std::array<std::pair<const AttrField<T>*, std::string_view>, N> present;
        size_t count = 0;
        qsizetype units = 0;
        for (int i = 0; a.has(i); ++i) {
            const AttrField<T>* f = find(a.name(i));
            if (!f) continue;
            const std::string_view v = a.rawValue(i);
            if (count == N) continue;  // a name given twice (expat refuses that)
            present[count++] = {f, v};
            units += qsizetype(v.size());
        }
        TextBlock block(units, qsizetype(count));
        for (size_t i = 0; i < count; ++i) {
            const auto [f, v] = present[i];
            record.*(f->field) = f->kind == kTime ? block.serviceTime(v) : block.utf8(v);
        }
    }

    // The same, with every field of the table emptied first: an attribute absent
    // from this element leaves no earlier value behind.
    void assign(T& record, const XmlAttributes& a) const {
        for (const AttrField<T>& f : fields_) record.*(f.field) = QString();
        apply(record, a);
    }

    // Texts made for the elements of one kind, by their attributes' values: the
    // elements that name an airline or an airport repeat the same values on many
    // records, which then share one text each instead of making their own.
    struct Seen {
        struct Hash {
            using is_transparent = void;
            size_t operator()(std::string_view s) const noexcept {
                return std::hash<std::string_view>{}(s);
            }
        };
        std::unordered_map<std::string, std::array<QString, N>, Hash, std::equal_to<>> texts;
        std::string key;  // reused for each element
    };
    // As assign, with the texts of an element whose fields and values were met
    // before (in `seen`) shared with the records that element filled.
    void assignShared(T& record, const XmlAttributes& a, Seen& seen) const {
        // The key: each present field's position and its value, in document order
        // (an attribute's value never holds a NUL, so the separator is unambiguous).
        std::string& key = seen.key;
        key.clear();
        for (int i = 0; a.has(i); ++i) {
            const AttrField<T>* f = find(a.name(i));
            if (!f) continue;
            key += char(f - fields_);
            key += a.rawValue(i);
            key += '\0';
        }
        const auto it = seen.texts.find(std::string_view(key));
        if (it != seen.texts.end()) {
            for (size_t i = 0; i < N; ++i) record.*(fields_[i].field) = it->second[i];
            return;
        }
        assign(record, a);
        // Bounded: an answer of endless distinct airports makes the rest on its own.
        if (seen.texts.size() >= kMaxSeen) return;
        std::array<QString, N> made;
        for (size_t i = 0; i < N; ++i) made[i] = record.*(fields_[i].field);
        seen.texts.emplace(key, std::move(made));
    }

private:
    // Open addressing on a hash of the name's length and three of its letters:
    // the attribute names of one element differ there.
    static constexpr size_t kSlots = 128;
    static constexpr size_t kMaxSeen = 4096;
    static_assert(N < kSlots / 2);
    static size_t slotOf(std::string_view n) {
        if (n.empty()) return 0;
        const auto c = [&](size_t i) { return size_t(static_cast<unsigned char>(n[i])); };
        return (n.size() * 31 + c(0) * 7 + c(n.size() - 1) * 3 + c(n.size() / 2)) & (kSlots - 1);
    }
    const AttrField<T>* find(std::string_view name) const {
        for (size_t i = slotOf(name);; i = (i + 1) & (kSlots - 1)) {
            const Slot& s = slots_[i];
            if (!s.field) return nullptr;
            if (s.name.size() == name.size() &&
                std::memcmp(s.name.data(), name.data(), name.size()) == 0)
                return s.field;
        }
    }
    struct Slot {
        std::string_view name;
        const AttrField<T>* field = nullptr;
    };
    std::array<Slot, kSlots> slots_{};
    const AttrField<T> (&fields_)[N];
};

template <class T, size_t N>
AttrTable<T, N> table(const AttrField<T> (&fields)[N]) {
    return AttrTable<T, N>(fields);
}

using F = FlightObject;
const AttrField<F> kFlightAttrs[] = {
    {"FlightHistoryId", &F::FlightHistoryId},
    {"FlightNumber", &F::FlightNumber},
    {"TailNumber", &F::TailNumber},
    {"Status", &F::Status},
    {"StatusCode", &F::StatusCode},
    {"CreatorCode", &F::CreatorCode},
    {"PublishedDepartureDate", &F::PublishedDepartureDate, kTime},
    {"PublishedArrivalDate", &F::PublishedArrivalDate, kTime},
    {"ScheduledGateDepartureDate", &F::ScheduledGateDepartureDate, kTime},
    {"EstimatedGateDepartureDate", &F::EstimatedGateDepartureDate, kTime},
    {"ActualGateDepartureDate", &F::ActualGateDepartureDate, kTime},
    {"ScheduledGateArrivalDate", &F::ScheduledGateArrivalDate, kTime},
    {"EstimatedGateArrivalDate", &F::EstimatedGateArrivalDate, kTime},
    {"ActualGateArrivalDate", &F::ActualGateArrivalDate, kTime},
    {"ScheduledRunwayDepartureDate", &F::ScheduledRunwayDepartureDate, kTime},
    {"EstimatedRunwayDepartureDate", &F::EstimatedRunwayDepartureDate, kTime},
    {"ActualRunwayDepartureDate", &F::ActualRunwayDepartureDate, kTime},
    {"ScheduledRunwayArrivalDate", &F::ScheduledRunwayArrivalDate, kTime},
    {"EstimatedRunwayArrivalDate", &F::EstimatedRunwayArrivalDate, kTime},
    {"ActualRunwayArrivalDate", &F::ActualRunwayArrivalDate, kTime},
    {"ScheduledAirTime", &F::ScheduledAirTime},
    {"ActualAirTime", &F::ActualAirTime},
    {"ScheduledBlockTime", &F::ScheduledBlockTime},
    {"ActualBlockTime", &F::ActualBlockTime},
    {"DepartureAirportTimeZoneOffset", &F::DepartureAirportTimeZoneOffset},
    {"ArrivalAirportTimeZoneOffset", &F::ArrivalAirportTimeZoneOffset},
    {"DivertedAirportTimeZoneOffset", &F::DivertedAirportTimeZoneOffset},
    {"DepartureDate", &F::DepartureDate, kTime},
    {"ArrivalDate", &F::ArrivalDate, kTime},
    {"ScheduledAircraftType", &F::ScheduledAircraftType},
    {"ActualAircraftType", &F::ActualAircraftType},
    {"DepartureGate", &F::DepartureGate},
    {"DepartureTerminal", &F::DepartureTerminal},
    {"ArrivalGate", &F::ArrivalGate},
    {"ArrivalTerminal", &F::ArrivalTerminal},
    {"BaggageClaim", &F::BaggageClaim},
};

// The airline and airports of a flight, read from their own elements.
const AttrField<F> kAirlineOfFlightAttrs[] = {
    {"AirlineCode", &F::AirlineCode},
    {"Name", &F::AirlineName},
};
const AttrField<F> kOriginAttrs[] = {
    {"AirportCode", &F::AirportCode},
    {"Name", &F::AirportName},
};
const AttrField<F> kDestinationAttrs[] = {
    {"AirportCode", &F::DAirportCode},
    {"Name", &F::DAirportName},
};
const AttrField<F> kDivertedAttrs[] = {
    {"AirportCode", &F::RAirportCode},
    {"Name", &F::RAirportName},
};

using CS = FlightHistoryCodeshare;
const AttrField<CS> kCodeshareAttrs[] = {
    {"FlightNumber", &CS::FlightNumber},
    {"TailNumber", &CS::TailNumber},
    {"PublishedDepartureDate", &CS::PublishedDepartureDate, kTime},
    {"PublishedArrivalDate", &CS::PublishedArrivalDate, kTime},
    {"Designator", &CS::Designator},
};
const AttrField<CS> kCodeshareAirlineAttrs[] = {
    {"AirlineCode", &CS::AirlineCode},
    {"Name", &CS::AirlineName},
};

using A = AggregatedAirport;
const AttrField<A> kAirportAttrs[] = {
    {"AirportCode", &A::AirportCode},
    {"ICAOCode", &A::ICAOCode},
    {"IATACode", &A::IATACode},
    {"FAACode", &A::FAACode},
    {"Name", &A::Name},
    {"Street1", &A::Street1},
    {"Street2", &A::Street2},
    {"City", &A::City},
    {"StateCode", &A::StateCode},
    {"CountryCode", &A::CountryCode},
    {"PostalCode", &A::PostalCode},
    {"Longitude", &A::Longitude},
    {"Latitude", &A::Latitude},
    {"IsMajorAirport", &A::IsMajorAirport},
    {"WeatherStationCode", &A::WeatherStationCode},
    {"WeatherZone", &A::WeatherZone},
};
const AttrField<A> kMetarAttrs[] = {
    {"IssueDate", &A::IssueDate, kTime},
    {"Station", &A::Station},
    {"StationType", &A::StationType},
    {"ReportModifier", &A::ReportModifier},
    {"IsWindDirectionVariable", &A::IsWindDirectionVariable},
    {"WindDirection", &A::WindDirection},
    {"WindGusts", &A::WindGusts},
    {"WindSpeed", &A::WindSpeed},
    {"VariableWindDirection", &A::VariableWindDirection},
    {"IsVisibilityLessThan", &A::IsVisibilityLessThan},
    {"Visibility", &A::Visibility},
    {"Temperature", &A::Temperature},
    {"DewPoint", &A::DewPoint},
    {"Altimiter", &A::Altimiter},
    {"SeaLevelPressure", &A::SeaLevelPressure},
};
const AttrField<A> kForecastAttrs[] = {
    {"Date", &A::WeatherForecastDate, kTime},
    {"Zone", &A::WeatherForecastZone},
    {"General", &A::WeatherForecastGeneral},
    {"Header", &A::WeatherForecastHeader},
};
const AttrField<A> kClosedAttrs[] = {
    {"Description", &A::ClosedDelayDescription},
    {"Reason", &A::ClosedDelayReason},
    {"StartTime", &A::ClosedDelayStartTime},
    {"EndTime", &A::ClosedDelayEndTime},
};
const AttrField<A> kArrivalDelayAttrs[] = {
    {"Description", &A::GeneralArrivalDelayDescription},
    {"Reason", &A::GeneralArrivalDelayReason},
    {"MinTime", &A::GeneralArrivalDelayMinTime},
    {"MaxTime", &A::GeneralArrivalDelayMaxTime},
    {"Trend", &A::GeneralArrivalDelayTrend},
};
const AttrField<A> kDepartureDelayAttrs[] = {
    {"Description", &A::GeneralDepartureDelayDescription},
    {"Reason", &A::GeneralDepartureDelayReason},
    {"MinTime", &A::GeneralDepartureDelayMinTime},
    {"MaxTime", &A::GeneralDepartureDelayMaxTime},
    {"Trend", &A::GeneralDepartureDelayTrend},
};
const AttrField<A> kGroundDelayAttrs[] = {
    {"Description", &A::GroundDelayDescription},
    {"Reason", &A::GroundDelayReason},
    {"AverageTime", &A::GroundDelayAverageTime},
    {"MaxTime", &A::GroundDelayMaxTime},
};
const AttrField<A> kGroundStopAttrs[] = {
    {"Description", &A::GroundStopDelayDescription},
    {"Reason", &A::GroundStopDelayReason},
    {"EndTime", &A::GroundStopDelayEndTime},
};

using WD = WeatherDayForecast;
const AttrField<WD> kDayAttrs[] = {
    {"Day", &WD::Day},
    {"EndDate", &WD::EndDate, kTime},
    {"StartDate", &WD::StartDate, kTime},
};

using AD = AirlineDetail;
const AttrField<AD> kAirlineAttrs[] = {
    {"AirlineCode", &AD::AirlineCode}, {"IATACode", &AD::IATACode}, {"ICAOCode", &AD::ICAOCode},
    {"FAACode", &AD::FAACode},         {"Name", &AD::Name},
};
using AC = AirlineContact;
const AttrField<AC> kContactAttrs[] = {
    {"AirlineCode", &AC::AirlineCode},
    {"Type", &AC::Type},
    {"Name", &AC::Name},
    {"Description", &AC::Description},
};
using AP = AirlineContactPoint;
const AttrField<AP> kPointAttrs[] = {
    {"CountryCode", &AP::CountryCode},
    {"Type", &AP::Type},
    {"Value", &AP::Value},
    {"ContactingSituation", &AP::ContactingSituation},
};

// Parent kinds of container elements.
enum Parent {
    kFlightHistory = 1,
    kCodeshare = 4,
    kAirport = 5,
    kForecast = 7,
    kArrivalDelay = 9,
    kDepartureDelay = 10,
    kAirlineDetail = 11,
    kClosed = 14,
    kGroundDelay = 15,
    kGroundStop = 16,
};

// What both readers share: how the reading went, and the answer they make.
struct ReaderBase : XmlHandler {
    StatusAnswer answer;
    bool ended = false;
    void startDocument() override { answer.started = true; }
    void endDocument() override { ended = true; }
    void parseError(const QString&, int, int) override {
        if (ended) return;
        ended = true;
        answer.broken = true;
    }
};

template <class Reader>
StatusAnswer readWith(Reader& r, const QByteArray& bytes) {
    XmlReader reader(r);
    if (!reader.parse(bytes))
        qCWarning(lcParse).noquote() << "answer did not read:" << reader.errorMessage();
    return std::move(r.answer);
}

// ---- flight history -------------------------------------------------------------------

// The elements the flight-history reader knows, found by their name once per
// element (most differ in length, so few names are compared byte by byte).
enum class El {
    kOther,
    kFlightHistoryGetRecordsResponse,
    kFlightHistory,
    kAirline,
    kOrigin,
    kDestination,
    kDiverted,
    kFlightHistoryCodeshare,
    kAggregatedAirport,
    kAirlineDetail,
    kAirlineContact,
    kAirlineContactPoint,
    kMetarReport,
    kWeatherForecast,
    kWeatherDayForecast,
    kClosedDelay,
    kGeneralArrivalDelay,
    kGeneralDepartureDelay,
    kGroundDelay,
    kGroundStopDelay,
    kDescription,
};
constexpr std::pair<std::string_view, El> kElements[] = {
    {"FlightHistory", El::kFlightHistory},
    {"Airline", El::kAirline},
    {"Origin", El::kOrigin},
    {"Destination", El::kDestination},
    {"FlightHistoryCodeshare", El::kFlightHistoryCodeshare},
    {"Diverted", El::kDiverted},
    {"AggregatedAirport", El::kAggregatedAirport},
    {"AirlineDetail", El::kAirlineDetail},
    {"AirlineContact", El::kAirlineContact},
    {"AirlineContactPoint", El::kAirlineContactPoint},
    {"MetarReport", El::kMetarReport},
    {"WeatherForecast", El::kWeatherForecast},
    {"WeatherDayForecast", El::kWeatherDayForecast},
    {"ClosedDelay", El::kClosedDelay},
    {"GeneralArrivalDelay", El::kGeneralArrivalDelay},
    {"GeneralDepartureDelay", El::kGeneralDepartureDelay},
    {"GroundDelay", El::kGroundDelay},
    {"GroundStopDelay", El::kGroundStopDelay},
    {"Description", El::kDescription},
    {"FlightHistoryGetRecordsResponse", El::kFlightHistoryGetRecordsResponse},
};
El elementOf(std::string_view name) {
    for (const auto& [n, e] : kElements)
        if (n.size() == name.size() && n == name) return e;
    return El::kOther;
}

// Reader of the flight-history answer (FlightHistoryGetRecordsResponse).
class FlightHistoryReader : public ReaderBase {
public:
    void startElement(std::string_view name, const XmlAttributes& a) override;
    void characters(std::string_view piece) override { curProp.append(piece); }
    void endElement(std::string_view name) override;
    // No record is under construction: what follows reads as it would in a reader
    // that starts there (the next flight's start sets the rest).
    bool betweenRecords() const {
        return !fObject && !codeSh && !aAirport && !currentDayWeather && !airlineDtobj &&
               !airlineCt && !contactPt;
    }

private:
    int parentnode = 0;
    std::string curProp;
    std::shared_ptr<FlightObject> fObject;
    std::shared_ptr<FlightHistoryCodeshare> codeSh;
    std::shared_ptr<AggregatedAirport> aAirport;
    std::shared_ptr<WeatherDayForecast> currentDayWeather;
    std::shared_ptr<AirlineDetail> airlineDtobj;
    std::shared_ptr<AirlineContact> airlineCt;
    std::shared_ptr<AirlineContactPoint> contactPt;
    // The airline and airports named by flights and codeshares. The texts are
    // kept by their position in the element's table, so the flight's airline,
    // origin, destination and diversion (tables of two texts each) share them.
    AttrTable<F, 2>::Seen namedByFlights;
    AttrTable<CS, 2>::Seen namedByCodeshares;
};

void FlightHistoryReader::startElement(std::string_view name, const XmlAttributes& a) {
    const El el = elementOf(name);
    if (el == El::kFlightHistoryGetRecordsResponse) answer.recognised = true;
    curProp.clear();  // keeps its capacity
    static const auto flightAttrs = table(kFlightAttrs);
    static const auto airlineOfFlightAttrs = table(kAirlineOfFlightAttrs);
    static const auto originAttrs = table(kOriginAttrs);
    static const auto destinationAttrs = table(kDestinationAttrs);
    static const auto divertedAttrs = table(kDivertedAttrs);
    static const auto codeshareAirlineAttrs = table(kCodeshareAirlineAttrs);
    static const auto codeshareAttrs = table(kCodeshareAttrs);
    static const auto airportAttrs = table(kAirportAttrs);
    static const auto metarAttrs = table(kMetarAttrs);
    static const auto forecastAttrs = table(kForecastAttrs);
    static const auto dayAttrs = table(kDayAttrs);
    static const auto closedAttrs = table(kClosedAttrs);
    static const auto arrivalAttrs = table(kArrivalDelayAttrs);
    static const auto departureAttrs = table(kDepartureDelayAttrs);
    static const auto groundAttrs = table(kGroundDelayAttrs);
    static const auto stopAttrs = table(kGroundStopAttrs);
    static const auto airlineAttrs = table(kAirlineAttrs);
    static const auto contactAttrs = table(kContactAttrs);
    static const auto pointAttrs = table(kPointAttrs);

    if (el == El::kFlightHistory) {
        parentnode = kFlightHistory;
        fObject = std::make_shared<FlightObject>();
        codeSh.reset();
        flightAttrs.apply(*fObject, a);
        // An empty gate, terminal or baggage claim is no value.
        for (QString F::*f : {&F::DepartureGate, &F::ArrivalGate, &F::ArrivalTerminal,
                              &F::DepartureTerminal, &F::BaggageClaim})
            if (((*fObject).*f).isEmpty()) (*fObject).*f = QString();
        return;
    }
    if (el == El::kAirline) {
        if (parentnode == kFlightHistory) {
            if (!fObject) return;
            airlineOfFlightAttrs.assignShared(*fObject, a, namedByFlights);
        } else if (parentnode == kCodeshare) {
            if (!codeSh || !fObject) return;
            codeshareAirlineAttrs.assignShared(*codeSh, a, namedByCodeshares);
            fObject->FlightHistoryCodeshare->append(std::move(codeSh));
            codeSh.reset();
        } else if (parentnode == kAirlineDetail) {
            if (airlineDtobj) airlineAttrs.apply(*airlineDtobj, a);
        }
        return;
    }
    if (parentnode == kFlightHistory && fObject) {
        if (el == El::kOrigin) {
            originAttrs.assignShared(*fObject, a, namedByFlights);
            return;
        }
        if (el == El::kDestination) {
            destinationAttrs.assignShared(*fObject, a, namedByFlights);
            return;
        }
        if (el == El::kDiverted) {
            divertedAttrs.assignShared(*fObject, a, namedByFlights);
            return;
        }
    }
    if (el == El::kFlightHistoryCodeshare) {
        parentnode = kCodeshare;
        codeSh.reset();
        if (!fObject) return;
        if (!fObject->FlightHistoryCodeshare) fObject->FlightHistoryCodeshare = CodeshareList();
        codeSh = std::make_shared<FlightHistoryCodeshare>();
        codeshareAttrs.apply(*codeSh, a);
        return;
    }
    if (el == El::kAggregatedAirport) {
        parentnode = kAirport;
        aAirport = std::make_shared<AggregatedAirport>();
        airportAttrs.apply(*aAirport, a);
        map::screenCoordinates(aAirport->Latitude, aAirport->Longitude);
        return;
    }
    if (el == El::kAirlineDetail) {
        parentnode = kAirlineDetail;
        airlineDtobj = std::make_shared<AirlineDetail>();
        airlineCt.reset();
        return;
    }
    if (el == El::kAirlineContact) {
        if (parentnode != kAirlineDetail || !airlineDtobj) return;
        if (!airlineDtobj->AirlineContactObj)
            airlineDtobj->AirlineContactObj = AirlineContactList();
        airlineCt = std::make_shared<AirlineContact>();
        contactAttrs.apply(*airlineCt, a);
        return;
    }
    if (el == El::kAirlineContactPoint) {
        if (parentnode != kAirlineDetail || !airlineCt) return;
        if (!airlineCt->AirlineContactPtObj)
            airlineCt->AirlineContactPtObj = AirlineContactPointList();
        contactPt = std::make_shared<AirlineContactPoint>();
        pointAttrs.apply(*contactPt, a);
        airlineCt->AirlineContactPtObj->append(std::move(contactPt));
        contactPt.reset();
        return;
    }
    // The rest writes into the airport under construction only.
    if (!aAirport) return;
    if (el == El::kMetarReport) {
        if (parentnode == kAirport) metarAttrs.apply(*aAirport, a);
    } else if (el == El::kWeatherForecast) {
        parentnode = kForecast;
        aAirport->WeatherDayForecast = WeatherDayForecastList();
        forecastAttrs.apply(*aAirport, a);
    } else if (el == El::kWeatherDayForecast) {
        if (parentnode != kForecast) return;
        currentDayWeather = std::make_shared<WeatherDayForecast>();
        dayAttrs.apply(*currentDayWeather, a);
    } else if (el == El::kClosedDelay) {
        parentnode = kClosed;
        closedAttrs.apply(*aAirport, a);
    } else if (el == El::kGeneralArrivalDelay) {
        parentnode = kArrivalDelay;
        arrivalAttrs.apply(*aAirport, a);
    } else if (el == El::kGeneralDepartureDelay) {
        parentnode = kDepartureDelay;
        departureAttrs.apply(*aAirport, a);
    } else if (el == El::kGroundDelay) {
        parentnode = kGroundDelay;
        groundAttrs.apply(*aAirport, a);
    } else if (el == El::kGroundStopDelay) {
        parentnode = kGroundStop;
        stopAttrs.apply(*aAirport, a);
    }
}

void FlightHistoryReader::endElement(std::string_view name) {
    const El el = elementOf(name);
    if (el == El::kDescription) {
        if (!aAirport) return;
        QString* target = nullptr;
        switch (parentnode) {
            case kClosed:
                target = &aAirport->ClosedDelayDescription;
                break;
            case kArrivalDelay:
                target = &aAirport->GeneralArrivalDelayDescription;
                break;
            case kDepartureDelay:
                target = &aAirport->GeneralDepartureDelayDescription;
                break;
            case kGroundDelay:
                target = &aAirport->GroundDelayDescription;
                break;
            case kGroundStop:
                target = &aAirport->GroundStopDelayDescription;
                break;
            default:
                break;
        }
        if (target) *target = QString::fromUtf8(curProp.data(), qsizetype(curProp.size()));
    } else if (el == El::kWeatherDayForecast) {
        if (!currentDayWeather || !aAirport) return;
        currentDayWeather->Forecast = QString::fromUtf8(curProp.data(), qsizetype(curProp.size()));
        if (!aAirport->WeatherDayForecast) aAirport->WeatherDayForecast = WeatherDayForecastList();
        aAirport->WeatherDayForecast->append(std::move(currentDayWeather));
        currentDayWeather.reset();
    } else if (el == El::kAirlineContact) {
        if (!airlineCt || !airlineDtobj) return;
        airlineDtobj->AirlineContactObj->append(std::move(airlineCt));
        airlineCt.reset();
    } else if (el == El::kAirlineDetail) {
        if (!airlineDtobj) return;
        answer.airlines.append(std::move(airlineDtobj));
        airlineDtobj.reset();
        airlineCt.reset();
    } else if (el == El::kAggregatedAirport) {
        if (!aAirport) return;
        answer.flightsBeforeAirport.push_back(answer.flights.size());
        answer.airports.append(std::move(aAirport));
        aAirport.reset();
        currentDayWeather.reset();
    } else if (el == El::kFlightHistory) {
        if (!fObject) return;
        answer.flights.append(std::move(fObject));
        fObject.reset();
        codeSh.reset();
    }
}

// ---- schedule verify ------------------------------------------------------------------

// Reader of the schedule-verify answer (EMSFlightMonitorVerifyResponse).
class ScheduleVerifyReader : public ReaderBase {
public:
    explicit ScheduleVerifyReader(sqlite3* staticdatabase) : staticdatabase_(staticdatabase) {}
    void startElement(std::string_view name, const XmlAttributes& a) override;
    void endElement(std::string_view name) override;

private:
    void airport(const XmlAttributes& attributes, bool arrival);
    sqlite3* staticdatabase_;
    std::shared_ptr<FlightObject> fObject;
};

void ScheduleVerifyReader::startElement(std::string_view name, const XmlAttributes& a) {
    if (name == "EMSFlightMonitorVerifyResponse") answer.recognised = true;
    if (name == "VerificationResult") {
        fObject = std::make_shared<FlightObject>();
        fObject->FlightNumber = a.value("FlightNumber");
        fObject->DepartureDate = updateDate(a.value("DepartureDate"));
        fObject->ArrivalDate = updateDate(a.value("ArrivalDate"));
        fObject->Status = QStringLiteral("Scheduled");
        fObject->StatusCode = QStringLiteral("S");
        return;
    }
    if (!fObject) return;
    if (name == "Airline") {
        fObject->AirlineCode = a.value("AirlineCode");
        fObject->AirlineName = a.value("Name");
    } else if (name == "ArrivalAirport") {
        airport(a, true);
    } else if (name == "DepartureAirport") {
        airport(a, false);
    }
}

void ScheduleVerifyReader::airport(const XmlAttributes& a, bool arrival) {
    FlightObject& f = *fObject;
    QString& code = arrival ? f.DAirportCode : f.AirportCode;
    QString& name = arrival ? f.DAirportName : f.AirportName;
    QString& city = arrival ? f.DCity : f.City;
    QString& country = arrival ? f.DCountryCode : f.CountryCode;
    QString& lat = arrival ? f.DLatitude : f.Latitude;
    QString& lon = arrival ? f.DLongitude : f.Longitude;
    code = a.value("AirportCode");
    name = a.value("Name");
    AirportCodes ref = staticdatabase_ ? AirportCodes(staticdatabase_) : AirportCodes();
    const bool found = !code.isEmpty() && ref.getAirportDetails(code);
    city = found ? ref.city() : QString();
    country = found ? ref.country() : QString();
    lat = found ? ref.latitude() : QString();
    lon = found ? ref.longitude() : QString();
    auto airport = std::make_shared<AggregatedAirport>();
    airport->Name = name;
    airport->AirportCode = code;
    airport->City = city;
    airport->CountryCode = country;
    airport->Latitude = lat;
    airport->Longitude = lon;
    if (found) {
        airport->FAACode = ref.faaCode();
        airport->ICAOCode = ref.icaoCode();
    }
    answer.flightsBeforeAirport.push_back(answer.flights.size());
    answer.airports.append(std::move(airport));
}

void ScheduleVerifyReader::endElement(std::string_view name) {
    if (name != "VerificationResult" || !fObject) return;
    answer.flights.append(std::move(fObject));
    fObject.reset();
}

}  // namespace

namespace {

// The flights' start tags a part may begin at: "<FlightHistory" and then no more
// of a name.
qsizetype nextFlightStart(std::string_view doc, qsizetype from) {
    constexpr std::string_view kTag = "<FlightHistory";
    for (size_t at = doc.find(kTag, size_t(from)); at != std::string_view::npos;
         at = doc.find(kTag, at + 1)) {
        const size_t after = at + kTag.size();
        if (after >= doc.size()) break;
        const char c = doc[after];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/')
            return qsizetype(at);
    }
    return -1;
}

// A large answer is read in parts of this size at least, a few for each CPU (so
// that a thread that starts late leaves its share to the others).
constexpr qsizetype kMinPartBytes = 64 * 1024;
constexpr int kPartsPerCpu = 4;
constexpr int kMaxParts = 32;

}  // namespace

std::optional<StatusAnswer> readFlightHistoryInParts(const QByteArray& answer, int parts,
                                                     int threads) {
    if (parts < 2 || answer.size() > XmlReader::kDefaultMaxBytes) return std::nullopt;
    // The parts after the first read the root's start again and those before the
    // last its end: only the answer's own root, whose start and end make nothing.
    const std::optional<XmlReader::RootStart> root = XmlReader::rootStart(answer, 64 * 1024);
    if (!root || root->name != "FlightHistoryGetRecordsResponse") return std::nullopt;
    const std::string_view doc(answer.constData(), size_t(answer.size()));
    const std::string_view head = doc.substr(0, size_t(root->end));
    const std::string close = "</" + root->name + ">";
    // Each part after the first begins at a flight's start tag at or after its share
    // of the bytes after the root's start.
    std::vector<qsizetype> starts{0};
    const qsizetype body = answer.size() - root->end;
    for (int k = 1; k < parts; ++k) {
        const qsizetype at =
            nextFlightStart(doc, std::max(root->end + body * k / parts, starts.back() + 1));
        if (at < 0) break;
        starts.push_back(at);
    }
    const size_t n = starts.size();
    if (n < 2) return std::nullopt;
    // Part k reads bytes [starts[k], starts[k + 1]): the first as the document's
    // start, closed by the root's end tag; the others after the document's head
    // (its prolog and the root's start), the last up to the document's end. A part
    // before another must read to its end at the root's own level between records
    // (otherwise the closing tag does not close it: a comment, a section or an
    // element was still open where the next part begins), and every part must read
    // without error; else the answer is read whole, as one document.
    struct Part {
        FlightHistoryReader reader;
        bool ok = false;
    };
    std::vector<Part> read(n);
    const auto readPart = [&](size_t k) {
        Part& p = read[k];
        XmlReader xml(p.reader);
        const size_t from = size_t(starts[k]);
        const size_t to = k + 1 < n ? size_t(starts[k + 1]) : doc.size();
        const std::string_view bytes = doc.substr(from, to - from);
        if (k == 0)
            p.ok = xml.parse({bytes, close});
        else if (k + 1 < n)
            p.ok = xml.parse({head, bytes, close});
        else
            p.ok = xml.parse({head, bytes});
        p.ok = p.ok && (k + 1 == n || p.reader.betweenRecords());
    };
    // The parts are taken in turn by as many threads as there are CPUs, this one
    // among them: a thread that starts late leaves its parts to the others.
    std::atomic<size_t> next{0};
    const auto readParts = [&] {
        for (size_t k = next++; k < n; k = next++) readPart(k);
    };
    if (threads <= 0) threads = QThread::idealThreadCount();
    const size_t helpers = std::min(n, size_t(std::max(1, threads))) - 1;
    std::vector<std::thread> started;
    started.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) {
        try {
            started.emplace_back(readParts);
        } catch (const std::system_error&) {
            break;  // no thread to be had: the parts are read by those there are
        }
    }
    readParts();
    for (std::thread& t : started) t.join();
    for (const Part& p : read)
        if (!p.ok) return std::nullopt;
    // The parts' records in document order; the document's own start and root
    // were read by the first part.
    StatusAnswer out = std::move(read[0].reader.answer);
    for (size_t k = 1; k < n; ++k) {
        StatusAnswer& a = read[k].reader.answer;
        const qsizetype before = out.flights.size();
        for (qsizetype f : a.flightsBeforeAirport) out.flightsBeforeAirport.push_back(before + f);
        out.flights.append(std::move(a.flights));
        out.airports.append(std::move(a.airports));
        out.airlines.append(std::move(a.airlines));
    }
    return out;
}

StatusAnswer readFlightHistory(const QByteArray& answer, int parts) {
    if (std::optional<StatusAnswer> inParts = readFlightHistoryInParts(answer, parts))
        return std::move(*inParts);
    FlightHistoryReader r;
    return readWith(r, answer);
}

StatusAnswer readFlightHistory(const QByteArray& answer) {
    const int cpus = QThread::idealThreadCount();
    const qsizetype parts = cpus < 2 ? 1
                                     : std::min<qsizetype>(std::min(cpus * kPartsPerCpu, kMaxParts),
                                                           answer.size() / kMinPartBytes);
    return readFlightHistory(answer, int(parts));
}

StatusAnswer readScheduleVerify(const QByteArray& answer, sqlite3* staticdatabase) {
    ScheduleVerifyReader r(staticdatabase);
    return readWith(r, answer);
}

}  // namespace jl
