/*
 * Dialling turns on links::telephoneURL: a URL it yields is opened, while an empty result leads to
 * an alert that names the trimmed number.
 */
#include "screenkit/dialling.h"

#include "core/contactlinks.h"
#include "platform/foundation/strings.h"
#include "platform/system/openurl.h"
#include "platform/ui/alertview.h"

namespace jl {

void dialOrSay(const QString& number) {
    if (const auto url = links::telephoneURL(number))
        openURLOrSay(*url);
    else
        sayCannotDial(number);
}

void sayCannotDial(const QString& number) {
    ui::AlertView::alertMe(trf(QStringLiteral("CannotDial"), number.trimmed()));
}

}  // namespace jl
