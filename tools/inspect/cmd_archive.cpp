/*
 * Loads one archive file whole, decodes it against the complete list of record classes and writes
 * the root value to stdout as indented JSON. Messages go to stderr, so stdout carries nothing but
 * JSON. The exit code is 2 for wrong arguments and 1 for a file that cannot be read, is too large
 * or does not decode.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include "commands.h"
#include "core/recordclasses.h"
#include "platform/foundation/keyedarchive.h"

namespace inspect {

// jetlore-inspect archive FILE: decodes a keyed archive of any record class and
// prints it as JSON, each object with its class under "$class".
int cmdArchive(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "jetlore-inspect: usage: archive FILE\n";
        return 2;
    }
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly)) {
        err << "jetlore-inspect: cannot read " << args.first() << ": " << file.errorString()
            << "\n";
        return 1;
    }
    const jl::ArchiveLimits limits;
    // Checked before readAll(), so an oversized file is refused without being loaded into memory.
    if (file.size() > limits.maxBytes) {
        err << "jetlore-inspect: " << args.first() << ": the archive is larger than "
            << limits.maxBytes << " bytes\n";
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const jl::UnarchiveResult result =
        jl::KeyedUnarchiver::unarchive(bytes, jl::allRecordClasses(), limits);
    if (!result.ok()) {
        err << "jetlore-inspect: " << args.first() << ": " << result.error << "\n";
        return 1;
    }
    const QJsonValue json = jl::KeyedArchiver::jsonDescription(result.root);
    QJsonDocument doc;
    // QJsonDocument takes only an object or an array at the top, so a bare root value is wrapped:
    // 5 prints as [5].
    if (json.isObject())
        doc = QJsonDocument(json.toObject());
    else if (json.isArray())
        doc = QJsonDocument(json.toArray());
    else
        doc = QJsonDocument(QJsonArray{json});
    out << doc.toJson(QJsonDocument::Indented);
    return 0;
}

}  // namespace inspect
