/*
 * Builds the trip editor and its tablet form behind a plain view controller pointer, so callers
 * need not know the editor classes; each has its target and completion set before it is returned.
 */
#include "screenkit/screenmakers.h"

#include "trips/addtripviewcontroller.h"

namespace jl::screens {

ui::ViewController* makeTripEditor(Services& services, QObject* target,
                                   std::function<void()> done) {
    auto* editor = new AddTripViewController(services, ui::TableView::Style::Grouped);
    editor->setTarget(target, std::move(done));
    return editor;
}

ui::ViewController* makeTabletTripEditor(Services& services, QObject* target,
                                         std::function<void()> done) {
    auto* editor = new AddTripViewControlleriPad(services);
    editor->setTarget(target, std::move(done));
    return editor;
}

}  // namespace jl::screens
