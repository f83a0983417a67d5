#pragma once
#include <functional>

namespace jl {

class AppDelegate;
class AppDetailsNeighbour;

namespace ui {
class ViewController;
}

// Puts the Wi-Fi exchange of the delegate's services to work: its browser
// becomes the share screens' peer list (call this before the root screen is
// made), the delegate starts and stops it through `details`, its failures and
// the prompt for a received flight become the delegate's alert boxes, and
// "Accept" presents the received-flight screen from `presenter()`.
void connectWifiExchange(AppDelegate& delegate, AppDetailsNeighbour& details,
                         std::function<ui::ViewController*()> presenter);

}  // namespace jl
