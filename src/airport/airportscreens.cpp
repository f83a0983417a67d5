#include "airport/airportscreens.h"

#include "airport/tweetlistviewcontroller.h"
#include "core/answerrecords.h"
#include "core/appstate.h"
#include "core/flightobject.h"
#include "details/neighbourscreens.h"
#include "platform/foundation/strings.h"
#include "services/places/placessearch.h"

namespace jl::airport {

namespace {
QStringList airportLines(const std::shared_ptr<AggregatedAirport>& a) {
    // Without the airport's record there is nothing to show and nothing to ask for.
    if (!a) return {tr_(QStringLiteral("Noinfoavailable"))};
    return {a->AirportCode + QStringLiteral("  ") + a->Name,
            a->City + QStringLiteral(" ") + a->CountryCode};
}
ui::ViewController* placeholder(const char* name, const QStringList& lines) {
    return new details::NeighbourScreen(QLatin1String(name), lines);
}
}  // namespace

ui::ViewController* makeDisplayViewController(const QVariantMap& place,
                                              const QString& selectedImageName) {
    return placeholder("DisplayViewController",
                       {places::placeTitle(place), places::placeSubtitle(place),
                        place.value(QStringLiteral("city")).toString(), selectedImageName});
}

ui::ViewController* makeAirlineInfo(const std::shared_ptr<AirlineDetail>& airline) {
    QStringList lines;
    if (airline) {
        lines << airline->AirlineCode + QStringLiteral("  ") + airline->Name;
        for (const auto& c : airline->AirlineContactObj.value_or(AirlineContactList{}))
            if (c) lines << c->Name;
    } else {
        lines << QStringLiteral("no airline");
    }
    return placeholder("AirlineInfo", lines);
}

ui::ViewController* makeWeatherInfo(const std::shared_ptr<AggregatedAirport>& airport) {
    return placeholder("WeatherInfo", airportLines(airport));
}
ui::ViewController* makeTWeatherInfo(const std::shared_ptr<AggregatedAirport>& airport) {
    return placeholder("TWeatherInfo", airportLines(airport));
}
ui::ViewController* makeDelayInfo(const std::shared_ptr<AggregatedAirport>& airport) {
    return placeholder("DelayInfo", airportLines(airport));
}
ui::ViewController* makeAirportInfo(const std::shared_ptr<AggregatedAirport>& airport) {
    return placeholder("AirportInfo", airportLines(airport));
}
ui::ViewController* makeTweetList(Services& services, double latitude, double longitude) {
    auto* screen = new TweetListViewController(services);
    screen->setLatitude(latitude);
    screen->setLongitude(longitude);
    return screen;
}

std::shared_ptr<AirlineDetail> airlineForDetails(const FlightObject& flight) {
    for (const auto& a : *appDelegate().AirlineDetailObjects) {
        if (!a || a->AirlineCode != flight.AirlineCode) continue;
        if (a->AirlineContactObj) {
            auto& contacts = *a->AirlineContactObj;
            for (qsizetype i = 0; i < contacts.size();) {
                const auto& c = contacts.at(i);
                const bool named =
                    c && (c->Name.compare(QLatin1String("Cargo"), Qt::CaseInsensitive) == 0 ||
                          c->Name.compare(QLatin1String("seatguru"), Qt::CaseInsensitive) == 0);
                const bool empty =
                    !c || !c->AirlineContactPtObj || c->AirlineContactPtObj->isEmpty();
                if (named || empty)
                    contacts.removeAt(i);
                else
                    ++i;
            }
        }
        return a;
    }
    return nullptr;
}

bool usesServiceWeather(const AggregatedAirport* airport) {
    return airport && airport->CountryCode == QLatin1String("US") && airport->WeatherDayForecast &&
           !airport->WeatherDayForecast->isEmpty();
}

std::shared_ptr<AggregatedAirport> answerAirport(const QString& code) {
    if (code.isEmpty()) return nullptr;
    for (const auto& a : *appDelegate().AggregatedAirportObjects)
        if (a && a->AirportCode == code) return a;
    return nullptr;
}

}  // namespace jl::airport
