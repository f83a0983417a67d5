/*
 * Joins the Wi-Fi exchange to the delegate's alert boxes and to the received-flight screen. A
 * flight that arrives raises a prompt; ignoring it calls promptAnswered() at once, while accepting
 * it leaves the exchange waiting until the opened screen finishes or is destroyed. The lambdas
 * hold the delegate as a bare pointer, so it must outlive them, but watch the exchange through a
 * QPointer.
 */
#include "wifiprompt.h"

#include <QPointer>
#include <memory>
#include <utility>

#include "details/sharing/wificontroller.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "services/alerts/detailsneighbour.h"
#include "services/services.h"
#include "services/wifi/wifiexchange.h"
#include "shell/appdelegate.h"

namespace jl {

void connectWifiExchange(AppDelegate& delegate, AppDetailsNeighbour& details,
                         std::function<ui::ViewController*()> presenter) {
    Services& services = delegate.services();
    wifi::WifiExchange& exchange = services.wifi();
    services.setPeers(std::make_unique<wifi::WifiPeerList>(exchange));
    details.setWifi(&exchange);
    AppDelegate* d = &delegate;
    // With details as the context object, Qt drops these connections when it is destroyed.
    QObject::connect(&exchange, &wifi::WifiExchange::serverAlert, &details,
                     [d](const QString& title) { d->_showAlert(title); });
    QObject::connect(&exchange, &wifi::WifiExchange::sendFailed, &details,
                     [d] { d->alertMe(tr_(QStringLiteral("wifiFail"))); });
    // One received flight at a time: until its prompt is ignored, or the screen
    // that files it has gone, other senders are refused as busy.
    QPointer<wifi::WifiExchange> answered(&exchange);
    QObject::connect(&exchange, &wifi::WifiExchange::flightReceived, &details, [d, answered] {
        ui::AlertView* box =
            d->ShowWiFiAlertMessage(answered->senderDescription(), answered->wifiFlightObject());
        box->setCallback([answered](ui::AlertView*, int index, const QString&) {
            // "Accept" (the first button) opens the screen, which ends the wait.
            if (answered && index != 0) answered->promptAnswered();
        });
    });
    details.setWifiScreenOpener(
        [d, answered, presenter = std::move(presenter)](std::shared_ptr<FlightObject> flight) {
            // Once for this flight, whichever way its screen goes.
            auto done = [answered, once = std::make_shared<bool>(false)] {
                if (std::exchange(*once, true)) return;
                if (answered) answered->promptAnswered();
            };
            ui::NavigationController* nav =
                presenter ? WiFiController::present(presenter(), d->services(), std::move(flight),
                                                    d->isTablet())
                          : nullptr;
            auto* screen = nav ? qobject_cast<WiFiController*>(nav->topViewController()) : nullptr;
            // With no screen to wait for, the wait ends now; otherwise later senders would stay
            // refused.
            if (!screen) return done();
            QObject::connect(screen, &WiFiController::finished, screen, done);
            QObject::connect(screen, &QObject::destroyed, done);
        });
}

}  // namespace jl
