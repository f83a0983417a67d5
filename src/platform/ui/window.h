#pragma once
#include <QPointer>
#include <QWidget>

#include "viewcontroller.h"

namespace jl::ui {

// The application window: 320x480 on the phone, 1024x768 (or 768x1024) on the
// tablet. It shows its root screen over its whole area.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(const QSize& size, QWidget* parent = nullptr);

    void setRootViewController(ViewController* vc);
    ViewController* rootViewController() const { return root_; }
    void makeKeyAndVisible();

    // The tablet's aspect is its orientation.
    bool isPortrait() const { return height() > width(); }

    static QSize phoneSize() { return {320, 480}; }
    static QSize tabletSize(bool portrait = false) {
        return portrait ? QSize(768, 1024) : QSize(1024, 768);
    }

signals:
    void activationChanged(bool active);
    void orientationChanged(bool portrait);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QPointer<ViewController> root_;
};

}  // namespace jl::ui
