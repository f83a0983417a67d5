/*
 * Shows one web page with a spinner in the navigation bar. Each appearance with an address queues
 * a load for the next turn of the event loop; the load checks the address, builds the web view on
 * first need and reuses it afterwards. The view's callbacks drive the spinner, and refused
 * addresses end in the same handler as failed loads. The title and address must be set before the
 * screen appears, because they are read then.
 */
#include "airport/showwebpage.h"

#include <QLoggingCategory>
#include <QTimer>

#include "platform/foundation/device.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/strings.h"
#include "platform/system/openurl.h"
#include "platform/system/webmodule.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/alertview.h"

namespace jl {

ShowWebPage::ShowWebPage(QObject* parent) : ui::ViewController(parent) {}

ShowWebPage::~ShowWebPage() = default;

void ShowWebPage::prepare() { prepareWebModule(); }

void ShowWebPage::viewDidLoad() {
    if (DeviceProfile::current().isTablet()) setPreferredSize(QSize(320, 416));
    auto* item = ui::BarButtonItem::spinner(this);
    // The cast gives null when the custom view is not an ActivityIndicator, so later uses test
    // loading_ first.
    loading_ = qobject_cast<ui::ActivityIndicator*>(item->customView());
    if (loading_) loading_->setHidesWhenStopped(true);
    navigationItem().rightItem = item;
    navigationItemChanged();
}

void ShowWebPage::viewWillAppear(bool) {
    setTitle(airlineName_);
    // A second appearance before the timer fires queues nothing more. The flag clears when it
    // fires, so a later appearance loads again.
    if (showURL_.isEmpty() || loadQueued_) return;
    // The engine loads after this frame, so that the screen and its spinner
    // show at once.
    loadQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        loadQueued_ = false;
        loadPage();
    });
}

void ShowWebPage::loadPage() {
    myreq_ = showURL_;
    if (!isWebAddress(showURL_)) {
        // Local files and other schemes never open here.
        webViewDidFailLoad();
        return;
    }
    if (!addressFromAnswer_) {
        openPage();
        return;
    }
    // An address a service's answer chose leads nowhere inside this machine or
    // its network.
    QPointer<ShowWebPage> self(this);
    // The callback holds a QPointer instead of this, so an answer that comes after the screen is
    // destroyed does nothing.
    checkAnswerURL(showURL_, [self](bool mayOpen) {
        if (!self) return;
        if (mayOpen)
            self->openPage();
        else
            self->webViewDidFailLoad();
    });
}

void ShowWebPage::openPage() {
    // Tested only while no view exists, since an existing view means the engine has already
    // started.
    if (!webView_ && webEngineRefusesThisUser()) {
        // The engine would end the application as it starts: nothing opens, and
        // the user is told why.
        qCWarning(lcNet) << "no web page: the web engine's sandbox does not run as root";
        if (loading_) loading_->stopAnimating();
        ui::AlertView::alertMe(tr_(QStringLiteral("PageNotOpenedAsRoot")));
        // Returning here without webViewDidFailLoad() keeps a second alert from following this
        // one.
        return;
    }
    if (!webView_) {
        QString why;
        WebModule* module = webModule(&why);
        if (!module) {
            qCWarning(lcNet) << "no web page:" << why;
            webViewDidFailLoad();
            return;
        }
        QPointer<ShowWebPage> self(this);
        // The view outlives this call, so its callbacks also go through the QPointer.
        webView_ = module->makeView(view(), {[self] {
                                                 if (self) self->webViewDidStartLoad();
                                             },
                                             [self](bool ok) {
                                                 if (!self) return;
                                                 if (ok)
                                                     self->webViewDidFinishLoad();
                                                 else
                                                     self->webViewDidFailLoad();
                                             }});
        webView_->widget()->setGeometry(0, 0, 320, 416);
        webView_->widget()->show();
        if (loading_) loading_->raise();
    }
    webView_->load(showURL_);
}

void ShowWebPage::webViewDidStartLoad() {
    if (loading_) {
        loading_->show();
        loading_->startAnimating();
    }
}

void ShowWebPage::webViewDidFinishLoad() {
    if (loading_) loading_->stopAnimating();
}

// Also called directly when an address is refused or no web module is available, so it can run
// without webViewDidStartLoad() before it.
void ShowWebPage::webViewDidFailLoad() {
    if (loading_) loading_->stopAnimating();
    // The page's own text: "NetworkUnavailable" speaks of flight information.
    ui::AlertView::alertMe(tr_(QStringLiteral("PageNotLoaded")));
}

}  // namespace jl
