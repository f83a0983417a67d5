// A drawing kept in the caches folder as pixels: any file there is read back
// only when its header and length match, else refused.
#include <QFile>
#include <QSize>

#include "fuzzsupport.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/ui/image.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString file = jl::Paths::caches() + QStringLiteral("/fuzz.pixels");
    if (!jl::files::writeAtomically(file, jlfuzz::bytes(data, size))) return 0;
    const QSize want(8, 8);
    const QImage image =
        jl::ui::readCachedDrawing(file, QStringLiteral(":/images/clock.svg"), want, 1);
    if (!image.isNull() && image.size() != want) jlfuzz::broken("a drawing of another size");
    return 0;
}
