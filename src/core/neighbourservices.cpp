#include "neighbourservices.h"

#include "platform/foundation/userdefaults.h"

namespace jl {

bool DetailServices::isAllOFF() {
    UserDefaults& d = UserDefaults::standard();
    for (const char* key : {"StausChange", "TimeChange", "TermChange"}) {
        const QString k = QString::fromLatin1(key);
        if (!d.hasKey(k) || d.stringForKey(k) == QLatin1String("true")) return false;
    }
    return true;
}

}  // namespace jl
