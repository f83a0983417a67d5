/*
 * Supplies the text-message sharer and registers it, with two account-based sharers, in the
 * sharing kit. Sharing an item stores it in the sharer, and send() then works from that stored
 * item; whether the sharer can share hangs on one process-wide flag that starts false.
 */
#include "services/sharing/sharers.h"

#include "platform/foundation/strings.h"
#include "services/sharing/accounts.h"

namespace jl::sharing {

namespace {
bool& composerPresent() {
    static bool present = false;
    return present;
}
}  // namespace

QString SMSFlightSharer::sharerTitle() const { return tr_(QStringLiteral("SMS Flight Info")); }
bool SMSFlightSharer::canShare() const { return hasMessageComposer(); }
bool SMSFlightSharer::hasMessageComposer() { return composerPresent(); }
void SMSFlightSharer::setMessageComposerForTests(bool present) { composerPresent() = present; }

void SMSFlightSharer::shareItem(const share::ShareItem& item) {
    // send() takes no argument and reads item_, so the item has to be stored before the call.
    item_ = item;
    send();
}

bool SMSFlightSharer::send() {
    // Either text alone is enough to go on; only an item with both empty is refused.
    if (item_.tweetInfo.isEmpty() && item_.text.isEmpty()) return false;
    return sendSMS();
}

bool SMSFlightSharer::sendSMS() {
    // No message composer class on this platform: nothing is shown or sent.
    return true;
}

void registerSharers() {
    // The initialiser of a function-local static runs on the first call only, so later calls
    // register nothing again.
    static const bool once = [] {
        share::SharingServices::registerSharer(share::SharingServices::kTextMessage,
                                               std::make_shared<SMSFlightSharer>());
        share::SharingServices::registerSharer(
            share::SharingServices::kMicroblog,
            std::make_shared<share::AccountSharer>(QStringLiteral("Tweet Flight Info"),
                                                   std::make_shared<MicroblogAccount>()));
        share::SharingServices::registerSharer(
            share::SharingServices::kSocial,
            std::make_shared<share::AccountSharer>(QStringLiteral("Publish on Facebook"),
                                                   std::make_shared<SocialAccount>()));
        return true;
    }();
    (void)once;
}

}  // namespace jl::sharing
