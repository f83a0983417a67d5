/*
 * Keeps decoded answers in a deque, oldest use at the front, and estimates their size to hold them
 * within a byte budget. remember() stores at the back and evicts from the front, recall() moves a
 * match to the back, and both pass flights through copies(). bytes_ has to stay the sum of the
 * held entries' sizes, so each removal or insertion adjusts it.
 */
#include "services/status/answermemo.h"

#include "core/recordcoding.h"

namespace jl {
namespace {

// A record's own size and its texts (each with a string's bookkeeping).
template <class T>
qint64 recordBytes(const T& r) {
    qint64 n = qint64(sizeof(T));
    // A QString holds two bytes per character, so a text of 10 characters adds 32 + 20 = 52.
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
    // A null entry stays null, so the copy keeps the length and positions of the list.
    for (const auto& f : flights) out.append(f ? f->copy() : nullptr);
    return out;
}

std::vector<AnswerMemo::Answer> AnswerMemo::remember(const Row& row, const Flights& flights,
                                                     const Airports& airports,
                                                     const Airlines& airlines) {
    std::vector<Answer> letGo;
    // The old answer for this key goes first, even if the new one then proves too large to keep.
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->row.key == row.key) {
            bytes_ -= it->bytes;
            letGo.push_back(std::move(it->answer));
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    Held h{row, {copies(flights), airports, airlines}};
    h.bytes = bytesOf(h.answer);
    // Checked before evicting, so an oversized answer pushes out no other keys; it also means the
    // new answer fits once the deque is empty.
    if (h.bytes > maxBytes_) {
        letGo.push_back(std::move(h.answer));
        return letGo;
    }
    // With eight answers held, one goes even when the bytes would fit, leaving seven and the new
    // one.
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
        // The whole row must match: the same key with another time stamp is a miss.
        if (!(it->row == row)) continue;
        Held h = std::move(*it);
        held_.erase(it);
        held_.push_back(std::move(h));
        const Answer& a = held_.back().answer;
        return Answer{copies(a.flights), a.airports, a.airlines};
    }
    return std::nullopt;
}

}  // namespace jl
