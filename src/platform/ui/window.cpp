#include "window.h"

#include <QEvent>
#include <QResizeEvent>

#include "view.h"

namespace jl::ui {

Window::Window(const QSize& size, QWidget* parent) : QWidget(parent) {
    resize(size);
    setBackgroundColor(this, Qt::black);
}

void Window::setRootViewController(ViewController* vc) {
    if (root_ && root_->isViewLoaded()) root_->view()->hide();
    root_ = vc;
    if (!vc) return;
    QWidget* v = vc->view();
    v->setParent(this);
    v->setGeometry(rect());
    vc->viewWillAppear(false);
    v->show();
    vc->viewDidAppear(false);
}

void Window::makeKeyAndVisible() {
    show();
    raise();
    activateWindow();
}

void Window::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (root_ && root_->isViewLoaded()) root_->view()->setGeometry(rect());
    const bool wasPortrait = e->oldSize().height() > e->oldSize().width();
    if (e->oldSize().isValid() && wasPortrait != isPortrait()) emit orientationChanged(isPortrait());
}

void Window::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) emit activationChanged(isActiveWindow());
}

}  // namespace jl::ui
