/*
 * Holds a bounded number of answers by row, oldest at the front. Records are copied on the way in
 * and again on each recall, so the caller's record objects are not the held ones. Remembering
 * replaces entries with the same key, while recall needs the whole row to compare equal. A recall
 * doesn't move its entry, so eviction follows the order of remembering.
 */
#include "core/answermemo.h"

namespace jl {
namespace {

template <class T>
std::optional<QList<std::shared_ptr<T>>> copyList(
    const std::optional<QList<std::shared_ptr<T>>>& list) {
    // An absent list stays absent rather than becoming an empty one.
    if (!list) return std::nullopt;
    QList<std::shared_ptr<T>> out;
    out.reserve(list->size());
    // A null entry keeps its place, so count and positions match the source.
    for (const auto& r : *list) out.append(r ? std::make_shared<T>(*r) : nullptr);
    return out;
}

}  // namespace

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
        // The record's copy still points at the source's day records; this gives it its own.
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
            // Starts from an empty list because the copied one already holds the source's
            // pointers: appending to it would turn two contacts into four.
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

void AnswerMemo::remember(const Row& row, const Flights& flights, const Airports& airports,
                          const Airlines& airlines) {
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->row.key == row.key)
            it = held_.erase(it);
        else
            ++it;
    }
    while (int(held_.size()) >= kCapacity) held_.pop_front();
    // Fewer than kCapacity entries remain here, so this one fits.
    held_.push_back({row, {copies(flights), copies(airports), copies(airlines)}});
}

std::optional<AnswerMemo::Answer> AnswerMemo::recall(const Row& row) const {
    for (const Held& h : held_)
        if (h.row == row)
            return Answer{copies(h.answer.flights), copies(h.answer.airports),
                          copies(h.answer.airlines)};
    return std::nullopt;
}

}  // namespace jl
