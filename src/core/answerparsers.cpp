#include "answerparsers.h"

#include <QUrl>
#include <array>
#include <atomic>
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
    // Service times are ASCII: widened and converted in one pass.
    QString s(qsizetype(raw.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    for (size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c >= 0x80) {
            s = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
            s.replace(QLatin1Char('T'), QLatin1Char(' '));
            return s;
        }
        out[i] = c == 'T' ? u' ' : char16_t(c);
    }
    return s;
}

QString plainText(std::string_view raw) {
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

}  // namespace

// Neighbouring records of one answer repeat some values field by field (status
// codes, offsets, the origin of every departure, airlines): a field marked shared
// remembers its last value, and an equal value is shared instead of made again.
// Other values are made for their record alone: measured on a busy airport's
// answer, looking texts up in a table of the answer's texts, or among a record's
// recent times, costs more than making them.
class AnswerTexts {
public:
    // The text of an attribute value for the field with this memo id.
    QString text(size_t id, std::string_view raw) {
        if (raw.size() > Memo::kMaxLength) return plainText(raw);
        if (id >= memos_.size()) memos_.resize(id + 1);
        Memo& m = memos_[id];
        if (m.length == raw.size() && std::memcmp(m.bytes, raw.data(), raw.size()) == 0)
            return m.text;
        m.length = raw.size();
        std::memcpy(m.bytes, raw.data(), raw.size());
        m.text = plainText(raw);
        return m.text;
    }

private:
    struct Memo {
        static constexpr size_t kMaxLength = 64;
        size_t length = size_t(-1);
        char bytes[kMaxLength];
        QString text;
    };
    std::vector<Memo> memos_ = std::vector<Memo>(128);
};

namespace {

// Memo ids of the values read one by one; the attribute tables number theirs after
// these.
enum MemoId : size_t {
    kAirlineCodeMemo,
    kAirlineNameMemo,
    kOriginCodeMemo,
    kOriginNameMemo,
    kDestinationCodeMemo,
    kDestinationNameMemo,
    kDivertedCodeMemo,
    kDivertedNameMemo,
    kCodeshareAirlineCodeMemo,
    kCodeshareAirlineNameMemo,
    kFirstTableMemo
};

// An attribute's value by name: null when absent.
QString attribute(const XmlAttributes& a, std::string_view name, size_t memo, AnswerTexts& texts) {
    const int i = a.find(name);
    return i < 0 ? QString() : texts.text(memo, a.rawValue(i));
}

// Attribute tables: attribute name, the field it fills, and whether it is a service
// time to convert.
// How a value becomes a text: shared with the field's last value when equal, made
// as a service time, or made for the record alone.
enum TextKind { kShared, kTime, kOwn };

template <class T>
struct AttrField {
    const char* name;
    QString T::*field;
    TextKind kind = kShared;
};

template <class T, size_t N>
class AttrTable {
public:
    explicit AttrTable(const AttrField<T> (&fields)[N])
        : fields_(fields), memoBase_(nextMemo().fetch_add(N)) {
        for (const auto& f : fields) {
            const std::string_view name(f.name);
            size_t i = slotOf(name);
            while (slots_[i].field) i = (i + 1) & (kSlots - 1);
            slots_[i] = {name, &f};
        }
    }
    // Sets every field whose attribute is present.
    void apply(T& record, const XmlAttributes& a, AnswerTexts& texts) const {
        for (int i = 0; a.has(i); ++i) {
            const AttrField<T>* f = find(a.name(i));
            if (!f) continue;
            const std::string_view v = a.rawValue(i);
            const size_t memo = memoBase_ + size_t(f - fields_);
            switch (f->kind) {
                case kShared:
                    record.*(f->field) = texts.text(memo, v);
                    break;
                case kTime:
                    record.*(f->field) = serviceTimeText(v);
                    break;
                case kOwn:
                    record.*(f->field) = plainText(v);
                    break;
            }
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
    static std::atomic<size_t>& nextMemo() {
        static std::atomic<size_t> next{kFirstTableMemo};
        return next;
    }
    std::array<Slot, kSlots> slots_{};
    const AttrField<T>* fields_;
    size_t memoBase_;
};

template <class T, size_t N>
AttrTable<T, N> table(const AttrField<T> (&fields)[N]) {
    return AttrTable<T, N>(fields);
}

using F = FlightObject;
const AttrField<F> kFlightAttrs[] = {
    {"FlightHistoryId", &F::FlightHistoryId, kOwn},
    {"FlightNumber", &F::FlightNumber, kOwn},
    {"TailNumber", &F::TailNumber, kOwn},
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
    {"ScheduledAirTime", &F::ScheduledAirTime, kOwn},
    {"ActualAirTime", &F::ActualAirTime, kOwn},
    {"ScheduledBlockTime", &F::ScheduledBlockTime, kOwn},
    {"ActualBlockTime", &F::ActualBlockTime, kOwn},
    {"DepartureAirportTimeZoneOffset", &F::DepartureAirportTimeZoneOffset},
    {"ArrivalAirportTimeZoneOffset", &F::ArrivalAirportTimeZoneOffset},
    {"DivertedAirportTimeZoneOffset", &F::DivertedAirportTimeZoneOffset, kOwn},
    {"DepartureDate", &F::DepartureDate, kTime},
    {"ArrivalDate", &F::ArrivalDate, kTime},
    {"ScheduledAircraftType", &F::ScheduledAircraftType},
    {"ActualAircraftType", &F::ActualAircraftType},
    {"DepartureGate", &F::DepartureGate, kOwn},
    {"DepartureTerminal", &F::DepartureTerminal},
    {"ArrivalGate", &F::ArrivalGate, kOwn},
    {"ArrivalTerminal", &F::ArrivalTerminal},
    {"BaggageClaim", &F::BaggageClaim},
};

using CS = FlightHistoryCodeshare;
const AttrField<CS> kCodeshareAttrs[] = {
    {"FlightNumber", &CS::FlightNumber},
    {"TailNumber", &CS::TailNumber},
    {"PublishedDepartureDate", &CS::PublishedDepartureDate, kTime},
    {"PublishedArrivalDate", &CS::PublishedArrivalDate, kTime},
    {"Designator", &CS::Designator},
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
        // An empty gate, terminal or baggage claim is no value.
        for (QString F::*f : {&F::DepartureGate, &F::ArrivalGate, &F::ArrivalTerminal,
                              &F::DepartureTerminal, &F::BaggageClaim})
            if (((*fObject).*f).isEmpty()) (*fObject).*f = QString();
        return;
    }
    if (name == "Airline") {
        if (parentnode == kFlightHistory) {
            if (!fObject) return;
            fObject->AirlineCode = attribute(a, "AirlineCode", kAirlineCodeMemo, *texts_);
            fObject->AirlineName = attribute(a, "Name", kAirlineNameMemo, *texts_);
        } else if (parentnode == kCodeshare) {
            if (!codeSh || !fObject) return;
            codeSh->AirlineCode = attribute(a, "AirlineCode", kCodeshareAirlineCodeMemo, *texts_);
            codeSh->AirlineName = attribute(a, "Name", kCodeshareAirlineNameMemo, *texts_);
            fObject->FlightHistoryCodeshare->append(codeSh);
            codeSh.reset();
        } else if (parentnode == kAirlineDetail) {
            if (airlineDtobj) airlineAttrs.apply(*airlineDtobj, a, *texts_);
        }
        return;
    }
    if (parentnode == kFlightHistory && fObject) {
        if (name == "Origin") {
            fObject->AirportCode = attribute(a, "AirportCode", kOriginCodeMemo, *texts_);
            fObject->AirportName = attribute(a, "Name", kOriginNameMemo, *texts_);
            return;
        }
        if (name == "Destination") {
            fObject->DAirportCode = attribute(a, "AirportCode", kDestinationCodeMemo, *texts_);
            fObject->DAirportName = attribute(a, "Name", kDestinationNameMemo, *texts_);
            return;
        }
        if (name == "Diverted") {
            fObject->RAirportCode = attribute(a, "AirportCode", kDivertedCodeMemo, *texts_);
            fObject->RAirportName = attribute(a, "Name", kDivertedNameMemo, *texts_);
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
