#pragma once
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/ui/viewcontroller.h"

namespace jl {

namespace ui {
class Button;
class AlertView;
}  // namespace ui

// The booking's web site and telephone in a small popover of the tablet's
// detail screen: one full-width 320 x 45 button each, the web site first. The
// web site opens in the browser after a confirmation; the number goes to the
// dialler, and the delegate hears that a call was started. Only web addresses
// (http, https, or a bare host that gets "http://") and dial characters leave the
// application.
class InfoPopOver : public ui::ViewController {
    Q_OBJECT
public:
    static constexpr int kRowWidth = 320, kRowHeight = 45;

    explicit InfoPopOver(QObject* parent = nullptr) : ui::ViewController(parent) {}

    void setWebsite(const QString& w) { website_ = w; }
    QString website() const { return website_; }
    void setPhone(const QString& p) { phone_ = p; }
    QString phone() const { return phone_; }
    // Told after a call was started (dismissInfoPopOver); not owned.
    void setDelegate(std::function<void()> dismissInfoPopOver) {
        dismissInfoPopOver_ = std::move(dismissInfoPopOver);
    }

    // The rows the values give (0, 1 or 2) and the content size they take.
    int rows() const { return int(!website_.isEmpty()) + int(!phone_.isEmpty()); }
    QSize contentSize() const { return QSize(kRowWidth, kRowHeight * rows()); }

    void viewDidLoad() override;

    ui::Button* webButton() const { return webButton_; }
    ui::Button* phoneButton() const { return phoneButton_; }

    // The buttons' actions.
    void webClick();
    void phoneClick();

private:
    void alertClicked(int index, const QString& title);
    QString website_, phone_;
    std::function<void()> dismissInfoPopOver_;
    QPointer<ui::Button> webButton_, phoneButton_;
};

}  // namespace jl
