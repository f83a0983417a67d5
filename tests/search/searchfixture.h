#pragma once
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/appstate.h"
#include "core/historyobj.h"
#include "core/localstore.h"
#include "core/recents.h"
#include "flightdata.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/tableview.h"
#include "platform/ui/window.h"
#include "services.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/standins.h"
#include "support/testsupport.h"
#include "support/widgetclicks.h"

// The application's state with its own documents folder (user database made from
// the shipped template, the shipped reference database), registered as the shared
// state, strings in keys mode, the clock pinned, and a phone window whose
// navigation controller holds the screen a test makes.
class SearchTest : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        openStore();
        useKeys();
        pinNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
    }
    void TearDown() override {
        jl::ui::AlertView::dismissAll();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (server) server->stop();
        AppTest::TearDown();
    }

    // Starts the flight-data stand-in in-process and points the queries at it.
    void startStandin() {
        server = std::make_unique<jl::standin::Server>();
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(*server));
    }
    jl::standin::FlightDataService& flightData() {
        return jl::standin::FlightDataService::on(*server);
    }
    int flightRequests() const {
        if (!server) return 0;
        int n = 0;
        for (const auto& r : server->requests())
            if (r.path == "/development/xml") ++n;
        return n;
    }

    // A phone window showing `root` inside a navigation controller.
    jl::ui::NavigationController* show(jl::ui::ViewController* root) {
        window = std::make_unique<jl::ui::Window>(jl::ui::Window::phoneSize());
        nav = new jl::ui::NavigationController(root, window.get());
        nav->setBarTint(jl::ui::barTint());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        return nav;
    }

    // The message keys of the alert boxes on screen, oldest first.
    static QStringList alertMessages() {
        QStringList out;
        for (auto* a : jl::ui::AlertView::visibleAlerts()) out << a->message();
        return out;
    }

    static void clickCell(jl::ui::TableView* table, const jl::ui::IndexPath& p,
                          QPoint at = QPoint(150, 20)) {
        jltest::clickCell(table, p, at);
    }

    jl::HistoryObj& query() { return *state.history; }

    std::unique_ptr<jl::standin::Server> server;
    std::unique_ptr<jl::ui::Window> window;
    jl::ui::NavigationController* nav = nullptr;
};
