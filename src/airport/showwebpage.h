#pragma once
#include <QPointer>
#include <QUrl>
#include <memory>

#include "platform/ui/activityindicator.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

class WebView;
namespace ui {
class ActivityIndicator;
}

// The in-application web page: one address in a full-size web view under a
// title the opener chooses, a spinner in the navigation bar while a page loads.
// The web engine is loaded once the screen shows (the spinner turns first).
// Only http and https addresses open.
class ShowWebPage : public ui::ViewController {
    Q_OBJECT
public:
    explicit ShowWebPage(QObject* parent = nullptr);
    ~ShowWebPage() override;

    void setShowURL(const QUrl& url) { showURL_ = url; }
    QUrl showURL() const { return showURL_; }
    // Whether a service's answer chose the address (an airline's web site): it
    // is then screened before it loads, and one that leads inside this machine
    // or its network fails as a page that does not load.
    void setAddressFromAnswer(bool on) { addressFromAnswer_ = on; }
    void setAirlineName(const QString& name) { airlineName_ = name; }
    QString airlineName() const { return airlineName_; }

    ui::ActivityIndicator* loading() const { return loading_; }
    // The web view, once the engine is loaded.
    WebView* myWebview() const { return webView_.get(); }
    // The address of the last load.
    QUrl myreq() const { return myreq_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Loads the web engine on a worker ahead of the first page (prepareWebModule):
    // the screens with a row that opens a page call it as they show.
    static void prepare();

    // The web view's reports.
    void webViewDidStartLoad();
    void webViewDidFinishLoad();
    void webViewDidFailLoad();

private:
    void loadPage();
    void openPage();
    QUrl showURL_;
    bool addressFromAnswer_ = false;
    QString airlineName_;
    QPointer<ui::ActivityIndicator> loading_;
    std::unique_ptr<WebView> webView_;
    QUrl myreq_;
    bool loadQueued_ = false;
};

}  // namespace jl
