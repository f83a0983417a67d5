// jetlore-inspect atom FEED.xml [--append EARLIER.xml]
//
// The microblog feed reader's list after reading FEED.xml, or after reading
// EARLIER.xml and then FEED.xml added to it (the second page of a list), as
// {"posts": [...]} with the record's fields in a fixed order.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

#include "commands.h"
#include "services/microblog/searchparserxml.h"

namespace inspect {
namespace {

bool readFile(const QString& path, QByteArray* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "jetlore-inspect: cannot read %s\n", qPrintable(path));
        return false;
    }
    *out = f.readAll();
    return true;
}

// One JSON value as text (a string quoted and escaped, null as null).
QByteArray valueText(const QJsonValue& v) {
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

}  // namespace

int cmdAtom(const QStringList& args) {
    QString feed, earlier;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--append") && i + 1 < args.size())
            earlier = args[++i];
        else if (feed.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            feed = args[i];
        else
            feed.clear(), i = int(args.size());
    }
    if (feed.isEmpty()) {
        std::fprintf(stderr, "jetlore-inspect: usage: atom FEED.xml [--append EARLIER.xml]\n");
        return 1;
    }
    QByteArray feedBytes, earlierBytes;
    if (!readFile(feed, &feedBytes) || (!earlier.isEmpty() && !readFile(earlier, &earlierBytes)))
        return 1;
    jl::SearchParserXml reader;
    reader.setAutoUpdate(true);
    if (!earlier.isEmpty()) {
        reader.parseXMLData(earlierBytes);
        reader.setAutoUpdate(false);
    }
    reader.parseXMLData(feedBytes);

    QByteArray out = "{\n  \"posts\": [";
    const jl::SearchList list = reader.getsearchList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        out += i ? ",\n    {" : "\n    {";
        const auto fields = jl::inspectionFields(*list[i]);
        for (qsizetype f = 0; f < fields.size(); ++f) {
            out += f ? ",\n      \"" : "\n      \"";
            out += fields[f].first.toUtf8() + "\": " + valueText(fields[f].second);
        }
        out += "\n    }";
    }
    out += list.isEmpty() ? "]\n}\n" : "\n  ]\n}\n";
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

}  // namespace inspect
