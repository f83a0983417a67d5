// The secret store's file (secrets.json) as any bytes: read, written and read
// again; a damaged file is set aside, never read as "no tokens" and overwritten.
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "fuzzsupport.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/system/secretstore.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::File);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& store = jl::SecretStore::shared();
    const QString file = jl::SecretStore::filePath();
    const QString folder = jl::Paths::documents();
    for (const QString& aside : QDir(folder).entryList({QStringLiteral("secrets.json.damaged-*")}))
        QFile::remove(folder + QLatin1Char('/') + aside);
    if (!jl::files::writeAtomically(file, jlfuzz::bytes(data, size))) return 0;
    const jl::SecretItem item{QStringLiteral("h"), QStringLiteral("h"), QStringLiteral("n"), 1};
    jl::SecretStore::Result r;
    (void)store.find(item, &r);
    const bool damaged = !store.takeProblems().isEmpty();
    if (store.add(item, QStringLiteral("v")) != jl::SecretStore::Result::Ok) {
        // Only a file that would outgrow what the store reads may refuse the item
        // (a few dozen bytes with its name), and it is then left as it was.
        const QJsonDocument doc = QJsonDocument::fromJson(jlfuzz::bytes(data, size));
        if (damaged || !doc.isObject() ||
            QJsonDocument(doc.object()).toJson(QJsonDocument::Compact).size() <
                jl::SecretStore::kMaxFileBytes - 256)
            jlfuzz::broken("the store cannot write after reading");
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != jlfuzz::bytes(data, size))
            jlfuzz::broken("a refused write changed the file");
        return 0;
    }
    if (store.find(item).value_or(QString()) != QLatin1String("v"))
        jlfuzz::broken("a written secret is not read back");
    if (damaged && QDir(folder).entryList({QStringLiteral("secrets.json.damaged-*")}).isEmpty())
        jlfuzz::broken("a damaged file was not kept aside");
    return 0;
}
