/*
 * Plants a location, a placemark and one aircraft annotation in the shared screen state, launches
 * a phone app delegate over a temporary documents folder, and checks that the launch emptied all
 * three.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/foundation/paths.h"
#include "platform/ui/alertview.h"
#include "platform/ui/window.h"
#include "screenkit/markers.h"
#include "screenkit/screenstate.h"
#include "shell/appdelegate.h"

// Start-up clears the map and location state that a previous run could have left.
TEST(MapStartState, LaunchClearsLocationAndAircraftAnnotations) {
    QTemporaryDir docs;
    ASSERT_TRUE(docs.isValid());
    // The documents path is global, so it is kept here and put back at the end for later tests.
    const QString savedDocs = jl::Paths::documents();
    jl::Paths::setDocuments(docs.path());
    jl::ui::Window window(jl::ui::Window::phoneSize());
    {
        jl::AppDelegate_iPhone d;
        // Set after the delegate is built, so that it is the launch that must clear them.
        jl::screenState().currLocation = jl::GeoLocation(52.5, 13.4);
        jl::screenState().currPlacemark =
            std::make_shared<jl::map::Placemark>(jl::map::Coordinate{52.5, 13.4}, QVariantMap{});
        jl::screenState().allFlightAnnotations.append(std::make_shared<jl::FlightAnotation>());
        d.setWindow(&window);
        EXPECT_TRUE(d.didFinishLaunchingWithOptions({}));
        EXPECT_FALSE(jl::screenState().currLocation.has_value());
        EXPECT_EQ(jl::screenState().currPlacemark, nullptr);
        EXPECT_TRUE(jl::screenState().allFlightAnnotations.isEmpty());
    }
    jl::ui::AlertView::dismissAll();
    jl::Paths::setDocuments(savedDocs);
}
