#pragma once
#include <unistd.h>
#include <QUrl>
#include <vector>

#include "core/answerrecords.h"
#include "platform/system/openurl.h"
#include "search/searchfixture.h"

// The airport screens' tests: the search tests' environment (keys mode, pinned
// clock, phone window) with the addresses the screens open recorded instead of
// handed to the desktop.
class AirportTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        jl::setOpenURLHandler([this](const QUrl& u) {
            opened.push_back(u);
            return true;
        });
    }
    void TearDown() override {
        jl::setOpenURLHandler({});
        SearchTest::TearDown();
    }
    static std::shared_ptr<jl::AggregatedAirport> airport(const char* code = "SFO") {
        auto a = std::make_shared<jl::AggregatedAirport>();
        a->AirportCode = QString::fromLatin1(code);
        a->Name = QStringLiteral("San Francisco International");
        a->City = QStringLiteral("San Francisco");
        a->CountryCode = QStringLiteral("US");
        a->Latitude = QStringLiteral("37.619");
        a->Longitude = QStringLiteral("-122.375");
        return a;
    }
    // The visible text of the label with that tag (or object name) in a widget.
    static QString text(QWidget* root, int tag) {
        auto* l = jl::ui::viewWithTag<jl::ui::Label>(root, tag);
        return l ? l->text() : QStringLiteral("<none>");
    }
    static QString named(QWidget* root, const char* name) {
        auto* l = root->findChild<jl::ui::Label*>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    static bool showsNoInfo(QWidget* root) {
        auto* l = root->findChild<QWidget*>(QStringLiteral("Noinfoavailable"));
        return l && l->isVisible();
    }

    std::vector<QUrl> opened;
};
