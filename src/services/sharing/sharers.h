#pragma once
#include "platform/system/sharekit.h"

namespace jl::sharing {

// The text-message sharer: the platform's message composer, looked up by its
// class name. A desktop has none, so it cannot share and is not offered.
class SMSFlightSharer : public share::Sharer {
public:
    QString sharerTitle() const override;
    bool canShare() const override;
    bool requiresAuthentication() const override { return false; }
    void shareItem(const share::ShareItem& item) override;
    bool send();
    bool sendSMS();

    // Whether a message composer class is there (none on a desktop; tests may
    // pretend there is one).
    static bool hasMessageComposer();
    static void setMessageComposerForTests(bool present);

private:
    share::ShareItem item_;
};

// Registers the application's sharers with the kit (once): the text-message
// sharer, and the microblog and social-network sharers on their accounts.
void registerSharers();

}  // namespace jl::sharing
