#include "wifiprompt.h"

#include <QPointer>

#include "details/sharing/wificontroller.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"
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
    QObject::connect(&exchange, &wifi::WifiExchange::serverAlert, &details,
                     [d](const QString& title) { d->_showAlert(title); });
    QObject::connect(&exchange, &wifi::WifiExchange::sendFailed, &details,
                     [d] { d->alertMe(tr_(QStringLiteral("wifiFail"))); });
    // One prompt at a time: until it goes, other senders are refused as busy.
    QObject::connect(&exchange, &wifi::WifiExchange::flightReceived, &details, [d, &exchange] {
        ui::AlertView* box =
            d->ShowWiFiAlertMessage(exchange.senderDescription(), exchange.wifiFlightObject());
        QPointer<wifi::WifiExchange> answered(&exchange);
        box->setCallback([answered](ui::AlertView*, int, const QString&) {
            if (answered) answered->promptAnswered();
        });
    });
    details.setWifiScreenOpener(
        [d, presenter = std::move(presenter)](std::shared_ptr<FlightObject> flight) {
            if (!presenter) return;
            WiFiController::present(presenter(), d->services(), std::move(flight), d->isTablet());
        });
}

}  // namespace jl
