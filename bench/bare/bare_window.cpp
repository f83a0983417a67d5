// The start-up baseline: a bare Qt program whose window holds one label, the size
// of the phone window. Prints "first paint" once its window has been painted,
// then exits (see bench/startup.cpp).
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::printf("first paint\n");
                std::fflush(stdout);
                QApplication::exit(0);
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint watch;
    app.installEventFilter(&watch);
    QWidget window;
    window.setFixedSize(320, 480);
    QLabel label(QStringLiteral("Flights"), &window);
    label.setGeometry(0, 0, 320, 44);
    window.show();
    return app.exec();
}
