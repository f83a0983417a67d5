/*
 * Builds two settings screens for callers that know them only as ui::ViewController.
 */
#include "screenkit/screenmakers.h"

#include "settings/plenkosetview.h"
#include "settings/settings.h"

namespace jl::screens {

ui::ViewController* makeSettings(Services& services, std::function<void()> backToStatus,
                                 std::function<void()> shareAction) {
    // Made without a parent, so whoever receives the pointer must take it over. Either callback
    // may be empty.
    auto* settings = new Settings(services);
    settings->backToStatus = std::move(backToStatus);
    settings->shareAction = std::move(shareAction);
    return settings;
}

ui::ViewController* makeTripSyncAccount(Services& services, bool backButton) {
    auto* account = new PlenkoSetView(services);
    if (backButton) account->setIsBackButton(true);
    return account;
}

}  // namespace jl::screens
