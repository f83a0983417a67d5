#pragma once
#include <functional>

#include "core/neighbourservices.h"

namespace jl {

// What the application delegate asks of the trips side, served by the trip-sync
// client (PlenkoObject); the trip tables stay with the base class.
class AppTripServices : public TripServices {
public:
    // The screen the sign-up offer's account screen is presented from.
    void setPresenter(std::function<ui::ViewController*()> presenter) { presenter_ = std::move(presenter); }

    bool checkLoginStatus_plenko() override;
    // The sign-up offer: "Yes" opens the account screen with a Close button.
    void showPlenkoRegDialog() override;
    void syncPlenkoData() override;
    bool hasPlenkoTimer() const override;
    void setPlenkoTimer(std::unique_ptr<RepeatingTimer> t) override;

private:
    std::function<ui::ViewController*()> presenter_;
};

}  // namespace jl
