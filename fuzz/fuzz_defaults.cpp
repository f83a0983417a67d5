// The user defaults file (defaults.ini) as any bytes: every typed read answers,
// and a write and a read again work.
#include "fuzzsupport.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/foundation/userdefaults.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once, at the first input; each later input replaces the same file.
    static const QString file = jl::Paths::documents() + QStringLiteral("/fuzz-defaults.ini");
    // Without the new bytes on disk the reads below would judge an earlier input, so this one is
    // skipped.
    if (!jl::files::writeAtomically(file, jlfuzz::bytes(data, size))) return 0;
    jl::UserDefaults d(file);
    // The values are dropped, since any answer will do for arbitrary bytes: these reads fail only
    // by crashing.
    for (const char* key : {"last_modified_time", "DefaultNotification", "a/b", "General/x"}) {
        const QString k = QString::fromLatin1(key);
        (void)d.integerForKey(k);
        (void)d.boolForKey(k);
        (void)d.doubleForKey(k);
        (void)d.stringForKey(k);
        (void)d.dataForKey(k);
    }
    // Written and read through the object that opened the fuzzed file, without opening it again.
    d.setString(QStringLiteral("written"), QStringLiteral("yes"));
    if (d.stringForKey(QStringLiteral("written")) != QLatin1String("yes"))
        jlfuzz::broken("a value written is not read back");
    return 0;
}
