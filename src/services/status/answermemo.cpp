#include "services/status/answermemo.h"

#include "core/recordcoding.h"

namespace jl {
namespace {

template <class T>
std::optional<QList<std::shared_ptr<T>>> copyList(
    const std::optional<QList<std::shared_ptr<T>>>& list) {
    if (!list) return std::nullopt;
    QList<std::shared_ptr<T>> out;
    out.reserve(list->size());
    for (const auto& r : *list) out.append(r ? std::make_shared<T>(*r) : nullptr);
    return out;
}

// A record's own size and its texts (each with a string's bookkeeping).
template <class T>
qint64 recordBytes(const T& r) {
    qint64 n = qint64(sizeof(T));
    for (const auto& field : detail::textFields<T>()) n += 32 + 2 * (r.*(field.second)).size();
    return n;
}

template <class T>
qint64 listBytes(const std::optional<QList<std::shared_ptr<T>>>& list) {
    qint64 n = 0;
    if (list)
        for (const auto& r : *list)
            if (r) n += 16 + recordBytes(*r);
    return n;
}

}  // namespace

qint64 AnswerMemo::bytesOf(const Answer& answer) {
    qint64 n = 0;
    for (const auto& f : answer.flights) {
        if (!f) continue;
        n += 16 + recordBytes(*f) + f->imgData.capacity() + listBytes(f->FlightHistoryCodeshare);
    }
    for (const auto& a : answer.airports)
        if (a) n += 16 + recordBytes(*a) + listBytes(a->WeatherDayForecast);
    for (const auto& a : answer.airlines) {
        if (!a) continue;
        n += 16 + recordBytes(*a);
        if (a->AirlineContactObj)
            for (const auto& c : *a->AirlineContactObj)
                if (c) n += 16 + recordBytes(*c) + listBytes(c->AirlineContactPtObj);
    }
    return n;
}

AnswerMemo::Flights AnswerMemo::copies(const Flights& flights) {
    Flights out;
    out.reserve(flights.size());
    for (const auto& f : flights) out.append(f ? f->copy() : nullptr);
    return out;
}

AnswerMemo::Airports AnswerMemo::copies(const Airports& airports) {
    Airports out;
    out.reserve(airports.size());
    for (const auto& a : airports) {
        if (!a) {
            out.append(nullptr);
            continue;
        }
        auto c = std::make_shared<AggregatedAirport>(*a);
        c->WeatherDayForecast = copyList(a->WeatherDayForecast);
        out.append(std::move(c));
    }
    return out;
}

AnswerMemo::Airlines AnswerMemo::copies(const Airlines& airlines) {
    Airlines out;
    out.reserve(airlines.size());
    for (const auto& a : airlines) {
        if (!a) {
            out.append(nullptr);
            continue;
        }
        auto c = std::make_shared<AirlineDetail>(*a);
        if (a->AirlineContactObj) {
            c->AirlineContactObj = AirlineContactList();
            c->AirlineContactObj->reserve(a->AirlineContactObj->size());
            for (const auto& contact : *a->AirlineContactObj) {
                if (!contact) {
                    c->AirlineContactObj->append(nullptr);
                    continue;
                }
                auto cc = std::make_shared<AirlineContact>(*contact);
                cc->AirlineContactPtObj = copyList(contact->AirlineContactPtObj);
                c->AirlineContactObj->append(std::move(cc));
            }
        }
        out.append(std::move(c));
    }
    return out;
}

std::vector<AnswerMemo::Answer> AnswerMemo::remember(const Row& row, const Flights& flights,
                                                     const Airports& airports,
                                                     const Airlines& airlines) {
    std::vector<Answer> letGo;
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->row.key == row.key) {
            bytes_ -= it->bytes;
            letGo.push_back(std::move(it->answer));
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    Held h{row, {copies(flights), copies(airports), copies(airlines)}};
    h.bytes = bytesOf(h.answer);
    if (h.bytes > maxBytes_) {
        letGo.push_back(std::move(h.answer));
        return letGo;
    }
    while (!held_.empty() && (int(held_.size()) >= kCapacity || bytes_ + h.bytes > maxBytes_)) {
        bytes_ -= held_.front().bytes;
        letGo.push_back(std::move(held_.front().answer));
        held_.pop_front();
    }
    bytes_ += h.bytes;
    held_.push_back(std::move(h));
    return letGo;
}

std::optional<AnswerMemo::Answer> AnswerMemo::recall(const Row& row) {
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (!(it->row == row)) continue;
        Held h = std::move(*it);
        held_.erase(it);
        held_.push_back(std::move(h));
        const Answer& a = held_.back().answer;
        return Answer{copies(a.flights), copies(a.airports), copies(a.airlines)};
    }
    return std::nullopt;
}

}  // namespace jl
