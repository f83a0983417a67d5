#include "wifiprompt.h"

#include "details/wificontroller.h"
#include "platform/foundation/strings.h"
#include "platform/ui/window.h"
#include "services/alerts/alertservices.h"
#include "services/services.h"
#include "services/wifi/wifiexchange.h"
#include "shell/appdelegate.h"

namespace jl {

void connectWifiExchange(AppDelegate& delegate, AppDetailServices& details,
                         std::function<ui::ViewController*()> presenter) {
    Services& services = delegate.services();
    wifi::WifiExchange& exchange = services.wifi();
    services.setPeers(std::make_unique<wifi::WifiPeerList>(exchange));
    details.setWifi(&exchange);
    AppDelegate* d = &delegate;
    QObject::connect(&exchange, &wifi::WifiExchange::serverAlert, &details,
                     [d](const QString& title) { d->_showAlert(title); });
    QObject::connect(&exchange, &wifi::WifiExchange::sendFailed, &details,
                     [d] { d->alertMe(tr_(QStringLiteral("wifiFail"))); });
    QObject::connect(&exchange, &wifi::WifiExchange::flightReceived, &details,
                     [d, &exchange] { d->ShowWiFiAlertMessage(exchange.senderDescription()); });
    details.setWifiScreenOpener([d, &exchange, presenter = std::move(presenter)] {
        if (!presenter) return;
        WiFiController::present(presenter(), d->services(), exchange.wifiFlightObject(),
                                d->isTablet());
    });
}

}  // namespace jl
