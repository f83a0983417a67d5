// The web module's entry: Qt WebEngine behind the WebModule interface. Built as
// jetlore-web.so and loaded when the first web page opens.
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/system/webmodule.h"

namespace jl::web {

namespace {

// A profile with no storage name: off the record. The engine reads its switches
// (webEngineSwitches) once, as its first profile starts it; the variable then
// goes back to what the user set, so that the programs this one starts (a browser
// for a link) do not inherit them.
QWebEngineProfile* newProfile() {
    static bool started = false;
    if (started) return new QWebEngineProfile();
    started = true;
    static constexpr char kVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
    const bool userSet = qEnvironmentVariableIsSet(kVariable);
    const QByteArray user = qgetenv(kVariable);
    qputenv(kVariable, webEngineSwitches(user));
    auto* p = new QWebEngineProfile();
    if (userSet)
        qputenv(kVariable, user);
    else
        qunsetenv(kVariable);
    return p;
}

QWebEngineProfile* makeProfile() {
    auto* p = newProfile();
    QWebEngineSettings* s = p->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    return p;
}

// The pages share one profile that keeps nothing on disk. It lives while a page
// does: made for the first page, deleted once the last one is gone, and with it
// what it held in memory (its cache of the pages' resources, their cookies).
QWebEngineProfile* sharedProfile = nullptr;
int openPages = 0;

// Only http and https pages open, in the view and from its links.
class Page : public QWebEnginePage {
public:
    explicit Page(QObject* parent) : QWebEnginePage(takeProfile(), parent) {}
    ~Page() override {
        if (--openPages > 0) return;
        // After this page's own end: the profile must outlive its pages.
        sharedProfile->deleteLater();
        sharedProfile = nullptr;
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return isWebAddress(url);
    }
    // A page asking for a new window gets none.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    static QWebEngineProfile* takeProfile() {
        if (!sharedProfile) sharedProfile = makeProfile();
        ++openPages;
        return sharedProfile;
    }
};

class View : public WebView {
public:
    View(QWidget* parent, Handlers h) : view_(new QWebEngineView(parent)) {
        page_ = new Page(view_);
        view_->setPage(page_);
        QObject::connect(page_, &QWebEnginePage::loadStarted, view_, [h] {
            if (h.started) h.started();
        });
        QObject::connect(page_, &QWebEnginePage::loadFinished, view_, [h](bool ok) {
            if (h.finished) h.finished(ok);
        });
    }
    QWidget* widget() override { return view_; }
    bool load(const QUrl& url) override {
        if (!isWebAddress(url)) return false;
        page_->load(url);
        return true;
    }
    QUrl url() const override { return page_->url(); }

private:
    QWebEngineView* view_;
    Page* page_;
};

class Module : public WebModule {
public:
    std::unique_ptr<WebView> makeView(QWidget* parent, WebView::Handlers handlers) override {
        return std::make_unique<View>(parent, std::move(handlers));
    }
};

}  // namespace

}  // namespace jl::web

extern "C" __attribute__((visibility("default"))) void* jetlore_web_module() {
    static jl::web::Module module;
    return static_cast<jl::WebModule*>(&module);
}
