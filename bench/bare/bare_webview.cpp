// The web page's baseline: a bare Qt program whose window of the phone's size
// shows a QWebEngineView (the size of the application's web page) loading one
// address. Its window shows a line of text first, as the application's screen
// does: fontconfig's configuration, which the engine's start asks for, is then
// loaded before the tap on both sides, as in any program that has drawn text.
// Once its window has shown for a user's time to find a row it makes the view, on
// a profile of its own that keeps nothing on disk, and loads the page, prints
// "first pixels ms N" when the page's colour shows, then deletes the view and
// prints the memory it and the engine's helpers keep (see bench/webpage.cpp).
#include <QApplication>
#include <QLabel>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>

#include "../firstpixels.h"

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    QWidget window;
    window.resize(320, 480);
    auto* title = new QLabel(QStringLiteral("Settings"), &window);
    title->setGeometry(0, 0, 320, 64);
    window.show();
    window.repaint();
    long before = 0;
    QElapsedTimer since;
    QWebEngineView* view = nullptr;
    QWebEngineProfile* profile = nullptr;
    QTimer::singleShot(bench::kReadingMs, &window, [&] {
        before = bench::pssKb(QStringLiteral("self"));
        since.start();
        profile = new QWebEngineProfile(&window);  // off the record
        view = new QWebEngineView(&window);
        view->setPage(new QWebEnginePage(profile, view));
        view->setGeometry(0, 64, 320, 416);
        view->show();
        view->load(url);
        bench::whenPagePixelsShow(
            &window, [&] { return view->geometry().center(); }, since,
            [&](double ms) {
                std::printf("first pixels ms %.3f\n", ms);
                std::fflush(stdout);
                delete view;
                profile->deleteLater();  // after its page
                bench::reportKept(before, [] { QCoreApplication::exit(0); });
            });
    });
    return app.exec();
}
