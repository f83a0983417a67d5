// The in-memory layer of the history cache: bounded by bytes, least recently used first.
#include <gtest/gtest.h>

#include "services/status/answermemo.h"

using namespace jl;

namespace {

// An answer of `n` flights with the texts a real answer fills.
AnswerMemo::Flights flights(int n) {
    AnswerMemo::Flights out;
    for (int i = 0; i < n; ++i) {
        auto f = std::make_shared<FlightObject>();
        f->FlightNumber = QString::number(1000 + i);
        f->AirlineName = QStringLiteral("Example Airlines International");
        f->AirportName = QStringLiteral("Example International Airport, Terminal %1").arg(i);
        f->DAirportName = QStringLiteral("Another Regional Airport of the North %1").arg(i);
        for (QString* date : {&f->PublishedDepartureDate, &f->PublishedArrivalDate,
                              &f->ScheduledGateDepartureDate, &f->EstimatedGateDepartureDate,
                              &f->ScheduledGateArrivalDate, &f->EstimatedGateArrivalDate})
            *date = QStringLiteral("2011-04-01T09:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
        out.append(f);
    }
    return out;
}

AnswerMemo::Row row(const char* key) { return {QString::fromLatin1(key), 1, 10}; }

TEST(AnswerMemo, RepeatedLargeAnswersStayWithinTheBudget) {
    AnswerMemo memo;
    const auto large = flights(3000);
    for (int i = 0; i < AnswerMemo::kCapacity; ++i)
        memo.remember(row(QByteArray::number(i)), large, {}, {});
    EXPECT_LE(memo.bytes(), AnswerMemo::kMaxBytes);
    EXPECT_LT(memo.size(), AnswerMemo::kCapacity);
    EXPECT_TRUE(memo.recall(row(QByteArray::number(AnswerMemo::kCapacity - 1))))
        << "the newest answer is kept";
}

TEST(AnswerMemo, TheLeastRecentlyUsedGoesFirstAndTooLargeIsNotKept) {
    const qint64 one = AnswerMemo::bytesOf({flights(10), {}, {}});
    ASSERT_GT(one, 10 * qint64(sizeof(FlightObject)));
    AnswerMemo memo(one * 5 / 2);  // room for two answers of ten flights
    memo.remember(row("a"), flights(10), {}, {});
    memo.remember(row("b"), flights(10), {}, {});
    ASSERT_TRUE(memo.recall(row("a")));  // a is now used more recently than b
    const auto letGo = memo.remember(row("c"), flights(10), {}, {});
    ASSERT_EQ(letGo.size(), 1u) << "b is handed back to be freed";
    EXPECT_EQ(letGo[0].flights.size(), 10);
    EXPECT_TRUE(memo.recall(row("a")));
    EXPECT_FALSE(memo.recall(row("b")));
    EXPECT_TRUE(memo.recall(row("c")));
    EXPECT_EQ(memo.bytes(), 2 * one);

    memo.remember(row("huge"), flights(30), {}, {});
    EXPECT_FALSE(memo.recall(row("huge")));
    EXPECT_EQ(memo.size(), 2) << "an answer over the budget evicts nothing";
    // Replacing an answer of the same key gives its bytes back.
    memo.remember(row("a"), flights(10), {}, {});
    EXPECT_EQ(memo.bytes(), 2 * one);
    memo.clear();
    EXPECT_EQ(memo.bytes(), 0);
}

}  // namespace
