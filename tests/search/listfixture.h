#pragma once
#include <QPushButton>
#include <QTest>

#include "core/answerrecords.h"
#include "core/flightobject.h"
#include "platform/ui/pickerview.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "search/qzlistflights.h"
#include "search/searchfixture.h"
#include "services/services.h"
#include "services/status/statusservice.h"

// A flight as the answer reader leaves it (service times with a blank for the T).
struct FlightSpec {
    const char* airlineCode = "AA";
    const char* airlineName = "American";
    const char* number = "100";
    const char* statusCode = "S";
    const char* status = "Scheduled";
    const char* from = "JFK";
    const char* to = "LAX";
    const char* dep = "2011-06-15 10:30:00";
    const char* arr = "2011-06-15 13:45:00";
    std::vector<const char*> codeshareAirlines = {};
};

inline std::shared_ptr<jl::FlightObject> makeFlight(const FlightSpec& s) {
    auto f = std::make_shared<jl::FlightObject>();
    f->AirlineCode = s.airlineCode;
    f->AirlineName = s.airlineName;
    f->FlightNumber = s.number;
    f->StatusCode = s.statusCode;
    f->Status = s.status;
    f->AirportCode = s.from;
    f->DAirportCode = s.to;
    f->ScheduledGateDepartureDate = s.dep;
    f->ScheduledGateArrivalDate = s.arr;
    if (!s.codeshareAirlines.empty()) {
        jl::CodeshareList shares;
        for (const char* name : s.codeshareAirlines) {
            auto c = std::make_shared<jl::FlightHistoryCodeshare>();
            c->AirlineName = name;
            c->FlightNumber = QStringLiteral("9") + s.number;
            shares << c;
        }
        f->FlightHistoryCodeshare = shares;
    }
    return f;
}

inline std::shared_ptr<jl::AirlineDetail> makeAirline(const char* name) {
    auto a = std::make_shared<jl::AirlineDetail>();
    a->Name = name;
    return a;
}

// The result list pushed over a plain root screen, on an answer the test puts in
// the application's state; animations take no time.
class ListTest : public SearchTest {
protected:
    // Makes `flights` (and `airlines`) the status service's answer, of a query of
    // `kind`.
    void answer(const jl::FlightList& flights, const jl::AirlineList& airlines = {}, int kind = 2) {
        jl::StatusReply reply;
        *reply.JetloreObjects = flights;
        *reply.AirlineDetailObjects = airlines;
        services().status().setAnswer(reply);
        state.StatusQuery = kind;
        state.listViewType = kind;
    }
    // The flights of the status service's answer.
    const jl::FlightList& answerFlights() { return *services().status().answer().JetloreObjects; }
    jl::QZListFlights* openList(bool fourOh = true) {
        root = new jl::ui::ViewController;
        show(root);
        list = fourOh ? new jl::QZListFlights_4(services()) : new jl::QZListFlights(services());
        nav->pushViewController(list, false);
        return list;
    }

    jl::ui::TableView* table() const { return list->myTableView(); }
    jl::ui::TableViewCell* row(int r) const {
        table()->scrollToRowAtIndexPath({0, r}, jl::ui::TableView::ScrollPosition::Middle, false);
        return table()->cellForRowAtIndexPath({0, r});
    }
    QString text(int r, int tag) const {
        jl::ui::TableViewCell* c = row(r);
        if (!c) return QStringLiteral("<no row>");
        auto* l = jl::ui::viewWithTag<jl::ui::Label>(c->contentView(), tag);
        return l ? l->text() : QStringLiteral("<no label>");
    }
    // The flight numbers the rows show, in order (the last word of the airline
    // line of airport rows, of the first line of route rows).
    QStringList shownNumbers() const {
        const int tag = list->myTableView()->rowHeight() == 90 ? 10 : 2;
        QStringList out;
        for (int r = 0; r < table()->numberOfRowsInSection(0); ++r)
            out << text(r, tag).section(QLatin1Char(' '), -1);
        return out;
    }
    QString countText() const {
        auto* l = jl::ui::viewWithTag<jl::ui::Label>(list->view(), jl::QZListFlights::kCountTag);
        return l ? l->text() : QStringLiteral("<no count>");
    }
    QPushButton* rightButton() const {
        return qobject_cast<QPushButton*>(nav->navigationBar()->rightView());
    }
    void pressRight() {
        QPushButton* b = rightButton();
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The filter panel's tab buttons, Airlines first.
    jl::ui::Button* tab(bool airlines) const {
        auto buttons = list->filterView()->findChildren<jl::ui::Button*>();
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        return buttons.value(airlines ? 0 : 1);
    }
    // Turns the picker to `row` as the user does: clicks on the rows below or above
    // the middle band, at most two rows a click.
    void pick(int target) {
        jl::ui::PickerView* p = list->myPickerView();
        ASSERT_NE(p, nullptr);
        for (int guard = 0; guard < 100 && p->selectedRowInComponent(0) != target; ++guard) {
            const int step = std::clamp(target - p->selectedRowInComponent(0), -2, 2);
            QTest::mouseClick(p, Qt::LeftButton, {}, p->rowRect(0, step).center());
        }
        ASSERT_EQ(p->selectedRowInComponent(0), target);
    }

    jl::ui::animations::ScopedZeroDuration instant;
    jl::ui::ViewController* root = nullptr;
    jl::QZListFlights* list = nullptr;
};
