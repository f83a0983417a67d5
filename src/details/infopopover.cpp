/*
 * Shows a booking's web site and telephone as buttons and carries out their clicks. The web site
 * goes through a confirmation alert and then alertClicked, while the number is dialled at once.
 * Both values must be set before the view loads, because viewDidLoad reads them once to make the
 * buttons.
 */
#include "details/infopopover.h"

#include "core/contactlinks.h"
#include "platform/foundation/strings.h"
#include "platform/system/openurl.h"
#include "platform/ui/alertview.h"
#include "platform/ui/view.h"
#include "screenkit/dialling.h"

namespace jl {

namespace {

ui::Button* rowButton(QWidget* parent, int row, const QString& title) {
    auto* b = new ui::Button(ui::Button::Type::Custom, parent);
    ui::setFrame(b, QRect(0, row * InfoPopOver::kRowHeight, InfoPopOver::kRowWidth,
                          InfoPopOver::kRowHeight));
    b->setBackgroundImage(QStringLiteral("actionbut.png"));
    b->setTitle(title);
    b->setFont(ui::systemFont(18, true));
    b->setTitleColor(Qt::black);
    return b;
}

}  // namespace

void InfoPopOver::viewDidLoad() {
    QWidget* v = view();
    ui::setBackgroundColor(v, Qt::white);
    setPreferredSize(contentSize());
    int row = 0;
    // The row number advances only for a value that is present, so a telephone without a web site
    // takes row 0, in step with rows().
    if (!website_.isEmpty()) {
        webButton_ = rowButton(v, row++, website_);
        webButton_->addTarget([this] { webClick(); });
    }
    if (!phone_.isEmpty()) {
        phoneButton_ = rowButton(v, row++, phone_);
        phoneButton_->addTarget([this] { phoneClick(); });
    }
}

void InfoPopOver::webClick() {
    auto* alert =
        new ui::AlertView(QString(), tr_(QStringLiteral("This will open the website in Safari.")),
                          tr_(QStringLiteral("Continue")), {tr_(QStringLiteral("No Thanks"))});
    // Escape declines: it presses the button that opens nothing.
    alert->setEscapeButtonIndex(1);
    // The alert can outlast this popover, so the callback holds a guarded pointer and does nothing
    // once the popover is gone.
    QPointer<InfoPopOver> self(this);
    alert->setCallback([self](ui::AlertView*, int index, const QString& title) {
        if (self) self->alertClicked(index, title);
    });
    alert->show();
}

void InfoPopOver::alertClicked(int index, const QString& title) {
    // Index 0 is the Continue button. The key must match the one given to the alert in webClick.
    if (index != 0 || title != tr_(QStringLiteral("Continue"))) return;
    // A value that names another scheme, or none that forms an address, opens
    // nothing and says nothing.
    if (const auto url = links::webURL(website_)) openAnswerURL(*url);
}

void InfoPopOver::phoneClick() {
    dialOrSay(phone_);
    // Runs last, since the owner may close this popover in answer.
    if (dismissInfoPopOver_) dismissInfoPopOver_();
}

}  // namespace jl
