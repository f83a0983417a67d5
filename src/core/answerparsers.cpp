#include "answerparsers.h"

#include <QUrl>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/codelookups.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/runloop.h"

namespace jl {

QString updateDate(const QString& serviceTime) {
    if (serviceTime.isNull()) return QString();
    QString s = serviceTime;
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    return dot < 0 ? s : s.left(dot);
}

namespace {

// updateDate over an attribute's UTF-8 bytes, made as one text.
QString serviceTimeText(std::string_view raw) {
    const size_t dot = raw.find('.');
    if (dot != std::string_view::npos) raw = raw.substr(0, dot);
    QString s = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    return s;
}

}  // namespace

// One answer repeats many short values (codes, statuses, offsets, names of the
// same airports and airlines): each distinct one is made into a text once per
// parse and then shared.
class AnswerTexts {
public:
    // The text of an attribute value.
    QString text(std::string_view raw) {
        return lookup(raw, &slots_, [](std::string_view r) {
            return QString::fromUtf8(r.data(), qsizetype(r.size()));
        });
    }
    // A service time as the records keep it (see updateDate): the flights of one
    // answer share many of their times.
    QString time(std::string_view raw) { return lookup(raw, &timeSlots_, serviceTimeText); }

private:
    static constexpr size_t kSlots = 512;
    template <size_t MaxLength>
    struct Slot {
        static constexpr size_t kMaxLength = MaxLength;
        size_t length = size_t(-1);
        char bytes[MaxLength];
        QString text;
    };
    template <class S, class Make>
    static QString lookup(std::string_view raw, std::vector<S>* table, Make make) {
        if (raw.size() > S::kMaxLength) return make(raw);
        S& slot = (*table)[hash(raw) & (kSlots - 1)];
        if (slot.length == raw.size() && std::memcmp(slot.bytes, raw.data(), raw.size()) == 0)
            return slot.text;
        slot.length = raw.size();
        std::memcpy(slot.bytes, raw.data(), raw.size());
        slot.text = make(raw);
        return slot.text;
    }
    // Eight bytes at a time: a byte-wise hash over a 23-byte time is a chain of
    // dependent multiplications that costs more than the rest of the lookup.
    static size_t hash(std::string_view raw) {
        uint64_t h = raw.size() * 0x9e3779b97f4a7c15ull;
        size_t i = 0;
        for (; i + 8 <= raw.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, raw.data() + i, 8);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        if (i < raw.size()) {
            uint64_t w = 0;
            std::memcpy(&w, raw.data() + i, raw.size() - i);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
        }
        return size_t(h ^ (h >> 29));
    }
    // Texts up to the length of most airport and airline names; times are shorter.
    std::vector<Slot<56>> slots_ = std::vector<Slot<56>>(kSlots);
    std::vector<Slot<24>> timeSlots_ = std::vector<Slot<24>>(kSlots);
};

namespace {

// An attribute's value by name: null when absent.
QString attribute(const XmlAttributes& a, std::string_view name, AnswerTexts& texts) {
    const int i = a.find(name);
    return i < 0 ? QString() : texts.text(a.rawValue(i));
}

// Attribute tables: attribute name, the field it fills, and whether it is a service
// time to convert.
template <class T>
struct AttrField {
    const char* name;
    QString T::*field;
    bool time;
    // A value mostly a record's own (record ids, flight and tail numbers): made into
    // a text directly rather than through the shared texts, where it would only push
    // out values that do repeat.
    bool own = false;
};

template <class T, size_t N>
class AttrTable {
public:
    explicit AttrTable(const AttrField<T> (&fields)[N]) {
        for (const auto& f : fields) {
            const std::string_view name(f.name);
            size_t i = slotOf(name);
            while (slots_[i].field) i = (i + 1) & (kSlots - 1);
            slots_[i] = {name, &f};
        }
    }
    // Sets every field whose attribute is present.
    void apply(T& record, const XmlAttributes& a, AnswerTexts& texts) const {
        const int n = a.count();
        for (int i = 0; i < n; ++i) {
            const AttrField<T>* f = find(a.name(i));
            if (!f) continue;
            const std::string_view v = a.rawValue(i);
            record.*(f->field) = f->time  ? texts.time(v)
                                 : f->own ? QString::fromUtf8(v.data(), qsizetype(v.size()))
                                          : texts.text(v);
        }
    }

private:
    // Open addressing on a hash of the name's length and three of its letters:
    // the attribute names of one element differ there.
    static constexpr size_t kSlots = 128;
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
            if (s.name == name) return s.field;
        }
    }
    struct Slot {
        std::string_view name;
        const AttrField<T>* field = nullptr;
    };
    std::array<Slot, kSlots> slots_{};
};

template <class T, size_t N>
AttrTable<T, N> table(const AttrField<T> (&fields)[N]) {
    return AttrTable<T, N>(fields);
}

using F = FlightObject;
const AttrField<F> kFlightAttrs[] = {
    {"FlightHistoryId", &F::FlightHistoryId, false, true},
    {"FlightNumber", &F::FlightNumber, false, true},
    {"TailNumber", &F::TailNumber, false, true},
    {"Status", &F::Status, false},
    {"StatusCode", &F::StatusCode, false},
    {"CreatorCode", &F::CreatorCode, false},
    {"PublishedDepartureDate", &F::PublishedDepartureDate, true},
    {"PublishedArrivalDate", &F::PublishedArrivalDate, true},
    {"ScheduledGateDepartureDate", &F::ScheduledGateDepartureDate, true},
    {"EstimatedGateDepartureDate", &F::EstimatedGateDepartureDate, true},
    {"ActualGateDepartureDate", &F::ActualGateDepartureDate, true},
    {"ScheduledGateArrivalDate", &F::ScheduledGateArrivalDate, true},
    {"EstimatedGateArrivalDate", &F::EstimatedGateArrivalDate, true},
    {"ActualGateArrivalDate", &F::ActualGateArrivalDate, true},
    {"ScheduledRunwayDepartureDate", &F::ScheduledRunwayDepartureDate, true},
    {"EstimatedRunwayDepartureDate", &F::EstimatedRunwayDepartureDate, true},
    {"ActualRunwayDepartureDate", &F::ActualRunwayDepartureDate, true},
    {"ScheduledRunwayArrivalDate", &F::ScheduledRunwayArrivalDate, true},
    {"EstimatedRunwayArrivalDate", &F::EstimatedRunwayArrivalDate, true},
    {"ActualRunwayArrivalDate", &F::ActualRunwayArrivalDate, true},
    {"ScheduledAirTime", &F::ScheduledAirTime, false},
    {"ActualAirTime", &F::ActualAirTime, false},
    {"ScheduledBlockTime", &F::ScheduledBlockTime, false},
    {"ActualBlockTime", &F::ActualBlockTime, false},
    {"DepartureAirportTimeZoneOffset", &F::DepartureAirportTimeZoneOffset, false},
    {"ArrivalAirportTimeZoneOffset", &F::ArrivalAirportTimeZoneOffset, false},
    {"DivertedAirportTimeZoneOffset", &F::DivertedAirportTimeZoneOffset, false},
    {"DepartureDate", &F::DepartureDate, true},
    {"ArrivalDate", &F::ArrivalDate, true},
    {"ScheduledAircraftType", &F::ScheduledAircraftType, false},
    {"ActualAircraftType", &F::ActualAircraftType, false},
    {"DepartureGate", &F::DepartureGate, false},
    {"DepartureTerminal", &F::DepartureTerminal, false},
    {"ArrivalGate", &F::ArrivalGate, false},
    {"ArrivalTerminal", &F::ArrivalTerminal, false},
    {"BaggageClaim", &F::BaggageClaim, false},
};

using CS = FlightHistoryCodeshare;
const AttrField<CS> kCodeshareAttrs[] = {
    {"FlightNumber", &CS::FlightNumber, false},
    {"TailNumber", &CS::TailNumber, false},
    {"PublishedDepartureDate", &CS::PublishedDepartureDate, true},
    {"PublishedArrivalDate", &CS::PublishedArrivalDate, true},
    {"Designator", &CS::Designator, false},
};

using A = AggregatedAirport;
const AttrField<A> kAirportAttrs[] = {
    {"AirportCode", &A::AirportCode, false},
    {"ICAOCode", &A::ICAOCode, false},
    {"IATACode", &A::IATACode, false},
    {"FAACode", &A::FAACode, false},
    {"Name", &A::Name, false},
    {"Street1", &A::Street1, false},
    {"Street2", &A::Street2, false},
    {"City", &A::City, false},
    {"StateCode", &A::StateCode, false},
    {"CountryCode", &A::CountryCode, false},
    {"PostalCode", &A::PostalCode, false},
    {"Longitude", &A::Longitude, false},
    {"Latitude", &A::Latitude, false},
    {"IsMajorAirport", &A::IsMajorAirport, false},
    {"WeatherStationCode", &A::WeatherStationCode, false},
    {"WeatherZone", &A::WeatherZone, false},
};
const AttrField<A> kMetarAttrs[] = {
    {"IssueDate", &A::IssueDate, true},
    {"Station", &A::Station, false},
    {"StationType", &A::StationType, false},
    {"ReportModifier", &A::ReportModifier, false},
    {"IsWindDirectionVariable", &A::IsWindDirectionVariable, false},
    {"WindDirection", &A::WindDirection, false},
    {"WindGusts", &A::WindGusts, false},
    {"WindSpeed", &A::WindSpeed, false},
    {"VariableWindDirection", &A::VariableWindDirection, false},
    {"IsVisibilityLessThan", &A::IsVisibilityLessThan, false},
    {"Visibility", &A::Visibility, false},
    {"Temperature", &A::Temperature, false},
    {"DewPoint", &A::DewPoint, false},
    {"Altimiter", &A::Altimiter, false},
    {"SeaLevelPressure", &A::SeaLevelPressure, false},
};
const AttrField<A> kForecastAttrs[] = {
    {"Date", &A::WeatherForecastDate, true},
    {"Zone", &A::WeatherForecastZone, false},
    {"General", &A::WeatherForecastGeneral, false},
    {"Header", &A::WeatherForecastHeader, false},
};
const AttrField<A> kClosedAttrs[] = {
    {"Description", &A::ClosedDelayDescription, false},
    {"Reason", &A::ClosedDelayReason, false},
    {"StartTime", &A::ClosedDelayStartTime, false},
    {"EndTime", &A::ClosedDelayEndTime, false},
};
const AttrField<A> kArrivalDelayAttrs[] = {
    {"Description", &A::GeneralArrivalDelayDescription, false},
    {"Reason", &A::GeneralArrivalDelayReason, false},
    {"MinTime", &A::GeneralArrivalDelayMinTime, false},
    {"MaxTime", &A::GeneralArrivalDelayMaxTime, false},
    {"Trend", &A::GeneralArrivalDelayTrend, false},
};
const AttrField<A> kDepartureDelayAttrs[] = {
    {"Description", &A::GeneralDepartureDelayDescription, false},
    {"Reason", &A::GeneralDepartureDelayReason, false},
    {"MinTime", &A::GeneralDepartureDelayMinTime, false},
    {"MaxTime", &A::GeneralDepartureDelayMaxTime, false},
    {"Trend", &A::GeneralDepartureDelayTrend, false},
};
const AttrField<A> kGroundDelayAttrs[] = {
    {"Description", &A::GroundDelayDescription, false},
    {"Reason", &A::GroundDelayReason, false},
    {"AverageTime", &A::GroundDelayAverageTime, false},
    {"MaxTime", &A::GroundDelayMaxTime, false},
};
const AttrField<A> kGroundStopAttrs[] = {
    {"Description", &A::GroundStopDelayDescription, false},
    {"Reason", &A::GroundStopDelayReason, false},
    {"EndTime", &A::GroundStopDelayEndTime, false},
};

using WD = WeatherDayForecast;
const AttrField<WD> kDayAttrs[] = {
    {"Day", &WD::Day, false},
    {"EndDate", &WD::EndDate, true},
    {"StartDate", &WD::StartDate, true},
};

using AD = AirlineDetail;
const AttrField<AD> kAirlineAttrs[] = {
    {"AirlineCode", &AD::AirlineCode, false},
    {"IATACode", &AD::IATACode, false},
    {"ICAOCode", &AD::ICAOCode, false},
    {"FAACode", &AD::FAACode, false},
    {"Name", &AD::Name, false},
};
using AC = AirlineContact;
const AttrField<AC> kContactAttrs[] = {
    {"AirlineCode", &AC::AirlineCode, false},
    {"Type", &AC::Type, false},
    {"Name", &AC::Name, false},
    {"Description", &AC::Description, false},
};
using AP = AirlineContactPoint;
const AttrField<AP> kPointAttrs[] = {
    {"CountryCode", &AP::CountryCode, false},
    {"Type", &AP::Type, false},
    {"Value", &AP::Value, false},
    {"ContactingSituation", &AP::ContactingSituation, false},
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

// Each delegate call runs on the main thread and is finished before parsing goes on.
template <typename Fn>
void onMain(Fn&& fn) {
    if (isMainThread())
        fn();
    else
        callOnMainAndWait(std::function<void()>(std::forward<Fn>(fn)));
}

}  // namespace

struct AnswerParser::Handler : XmlHandler {
    explicit Handler(AnswerParser& p) : parser(p) {}
    void startDocument() override {
        onMain([this] { parser.delegate_.startedParsing(); });
    }
    void startElement(std::string_view name, const XmlAttributes& a) override {
        parser.start(name, a);
    }
    void characters(std::string_view t) override { parser.text(t); }
    void endElement(std::string_view name) override { parser.end(name); }
    void endDocument() override { finish(false); }
    void parseError(const QString&, int, int) override { finish(true); }
    void finish(bool broken) {
        if (parser.finished_) return;
        parser.finished_ = true;
        onMain([this, broken] {
            if (broken) parser.delegate_.answerIncomplete();
            parser.delegate_.doneParsingJetlore();
        });
    }
    AnswerParser& parser;
};

void AnswerParser::parseXMLFileAtURL(const QString& url) {
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty()) return;
    const HttpResponse r = fetchBlocking(u);
    if (!r.ok) return;  // nothing readable arrived
    parseData(r.body);
}

void AnswerParser::parseData(const QByteArray& answer) {
    Handler h(*this);
    XmlReader reader(h);
    if (!reader.parse(answer))
        qCWarning(lcParse).noquote() << "answer did not read:" << reader.errorMessage();
}

// ---- flight history -------------------------------------------------------------------

void StatusByFlightXML::start(std::string_view name, const XmlAttributes& a) {
    if (name == "FlightHistoryGetRecordsResponse")
        onMain([this] { delegate_.setXMLResult(QStringLiteral("YES")); });
    curProp.clear();  // keeps its capacity
    static const auto flightAttrs = table(kFlightAttrs);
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

    if (name == "FlightHistory") {
        parentnode = kFlightHistory;
        fObject = std::make_shared<FlightObject>();
        codeSh.reset();
        flightAttrs.apply(*fObject, a, *texts_);
        for (QString F::*f : {&F::DepartureGate, &F::ArrivalGate, &F::ArrivalTerminal,
                              &F::DepartureTerminal, &F::BaggageClaim})
            if ((*fObject).*f == QLatin1String("")) (*fObject).*f = QString();
        return;
    }
    if (name == "Airline") {
        if (parentnode == kFlightHistory) {
            if (!fObject) return;
            fObject->AirlineCode = attribute(a, "AirlineCode", *texts_);
            fObject->AirlineName = attribute(a, "Name", *texts_);
        } else if (parentnode == kCodeshare) {
            if (!codeSh || !fObject) return;
            codeSh->AirlineCode = attribute(a, "AirlineCode", *texts_);
            codeSh->AirlineName = attribute(a, "Name", *texts_);
            fObject->FlightHistoryCodeshare->append(codeSh);
            codeSh.reset();
        } else if (parentnode == kAirlineDetail) {
            if (airlineDtobj) airlineAttrs.apply(*airlineDtobj, a, *texts_);
        }
        return;
    }
    if (parentnode == kFlightHistory && fObject) {
        if (name == "Origin") {
            fObject->AirportCode = attribute(a, "AirportCode", *texts_);
            fObject->AirportName = attribute(a, "Name", *texts_);
            return;
        }
        if (name == "Destination") {
            fObject->DAirportCode = attribute(a, "AirportCode", *texts_);
            fObject->DAirportName = attribute(a, "Name", *texts_);
            return;
        }
        if (name == "Diverted") {
            fObject->RAirportCode = attribute(a, "AirportCode", *texts_);
            fObject->RAirportName = attribute(a, "Name", *texts_);
            return;
        }
    }
    if (name == "FlightHistoryCodeshare") {
        parentnode = kCodeshare;
        codeSh.reset();
        if (!fObject) return;
        if (!fObject->FlightHistoryCodeshare) fObject->FlightHistoryCodeshare = CodeshareList();
        codeSh = std::make_shared<FlightHistoryCodeshare>();
        codeshareAttrs.apply(*codeSh, a, *texts_);
        return;
    }
    if (name == "AggregatedAirport") {
        parentnode = kAirport;
        aAirport = std::make_shared<AggregatedAirport>();
        airportAttrs.apply(*aAirport, a, *texts_);
        return;
    }
    if (name == "AirlineDetail") {
        parentnode = kAirlineDetail;
        airlineDtobj = std::make_shared<AirlineDetail>();
        airlineCt.reset();
        return;
    }
    if (name == "AirlineContact") {
        if (parentnode != kAirlineDetail || !airlineDtobj) return;
        if (!airlineDtobj->AirlineContactObj)
            airlineDtobj->AirlineContactObj = AirlineContactList();
        airlineCt = std::make_shared<AirlineContact>();
        contactAttrs.apply(*airlineCt, a, *texts_);
        return;
    }
    if (name == "AirlineContactPoint") {
        if (parentnode != kAirlineDetail || !airlineCt) return;
        if (!airlineCt->AirlineContactPtObj)
            airlineCt->AirlineContactPtObj = AirlineContactPointList();
        contactPt = std::make_shared<AirlineContactPoint>();
        pointAttrs.apply(*contactPt, a, *texts_);
        airlineCt->AirlineContactPtObj->append(contactPt);
        contactPt.reset();
        return;
    }
    // The rest writes into the airport under construction only.
    if (!aAirport) return;
    if (name == "MetarReport") {
        if (parentnode == kAirport) metarAttrs.apply(*aAirport, a, *texts_);
    } else if (name == "WeatherForecast") {
        parentnode = kForecast;
        aAirport->WeatherDayForecast = WeatherDayForecastList();
        forecastAttrs.apply(*aAirport, a, *texts_);
    } else if (name == "WeatherDayForecast") {
        if (parentnode != kForecast) return;
        currentDayWeather = std::make_shared<WeatherDayForecast>();
        dayAttrs.apply(*currentDayWeather, a, *texts_);
    } else if (name == "ClosedDelay") {
        parentnode = kClosed;
        closedAttrs.apply(*aAirport, a, *texts_);
    } else if (name == "GeneralArrivalDelay") {
        parentnode = kArrivalDelay;
        arrivalAttrs.apply(*aAirport, a, *texts_);
    } else if (name == "GeneralDepartureDelay") {
        parentnode = kDepartureDelay;
        departureAttrs.apply(*aAirport, a, *texts_);
    } else if (name == "GroundDelay") {
        parentnode = kGroundDelay;
        groundAttrs.apply(*aAirport, a, *texts_);
    } else if (name == "GroundStopDelay") {
        parentnode = kGroundStop;
        stopAttrs.apply(*aAirport, a, *texts_);
    }
}

StatusByFlightXML::StatusByFlightXML(AnswerParserDelegate& delegate)
    : AnswerParser(delegate), texts_(std::make_unique<AnswerTexts>()) {}

StatusByFlightXML::~StatusByFlightXML() = default;

void StatusByFlightXML::text(std::string_view piece) { curProp.append(piece); }

void StatusByFlightXML::end(std::string_view name) {
    if (name == "Description") {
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
    } else if (name == "WeatherDayForecast") {
        if (!currentDayWeather || !aAirport) return;
        currentDayWeather->Forecast = QString::fromUtf8(curProp.data(), qsizetype(curProp.size()));
        if (!aAirport->WeatherDayForecast) aAirport->WeatherDayForecast = WeatherDayForecastList();
        aAirport->WeatherDayForecast->append(currentDayWeather);
        currentDayWeather.reset();
    } else if (name == "AirlineContact") {
        if (!airlineCt || !airlineDtobj) return;
        airlineDtobj->AirlineContactObj->append(airlineCt);
        airlineCt.reset();
    } else if (name == "AirlineDetail") {
        if (!airlineDtobj) return;
        auto airline = std::move(airlineDtobj);
        airlineDtobj.reset();
        airlineCt.reset();
        onMain([this, airline] { delegate_.addAirlineObject(airline); });
    } else if (name == "AggregatedAirport") {
        if (!aAirport) return;
        auto airport = std::move(aAirport);
        aAirport.reset();
        currentDayWeather.reset();
        onMain([this, airport] { delegate_.addAirportObject(airport); });
    } else if (name == "FlightHistory") {
        if (!fObject) return;
        auto flight = std::move(fObject);
        fObject.reset();
        codeSh.reset();
        onMain([this, flight] { delegate_.addToFlightObjectList(flight); });
    }
}

// ---- schedule verify ------------------------------------------------------------------

void EMSFlightMonitorVerifyServiceParser::start(std::string_view name, const XmlAttributes& a) {
    if (name == "EMSFlightMonitorVerifyResponse")
        onMain([this] { delegate_.setXMLResult(QStringLiteral("YES")); });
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

void EMSFlightMonitorVerifyServiceParser::airport(const XmlAttributes& a, bool arrival) {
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
    onMain([this, airport] { delegate_.addAirportObject(airport); });
}

void EMSFlightMonitorVerifyServiceParser::end(std::string_view name) {
    if (name != "VerificationResult" || !fObject) return;
    auto flight = std::move(fObject);
    fObject.reset();
    onMain([this, flight] { delegate_.addToFlightObjectList(flight); });
}

}  // namespace jl
