/*
 * Checks the JSON a reader produced against the expected JSON stored beside its input. Both values
 * go through the same indented serialisation before their bytes are compared, so spacing and key
 * order in the stored file make no difference. An environment variable turns the same call into
 * one that writes the expected file and compares nothing.
 */
#include <gtest/gtest.h>

#include "golden.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "testsupport.h"

namespace jltest {
namespace {

// Only the last suffix is dropped: a.b.xml gives a.b.expected.json. Inputs in one folder that
// differ only in that suffix share one expected file.
QString expectedPath(const QString& input) {
    const QFileInfo f(dataPath(input));
    return f.dir().filePath(f.completeBaseName() + QStringLiteral(".expected.json"));
}

// A JSON document holds only an object or an array at its top, so a bare value is wrapped: 5
// becomes an array with the single element 5.
QByteArray text(const QJsonValue& v) {
    QJsonDocument doc;
    if (v.isObject())
        doc = QJsonDocument(v.toObject());
    else if (v.isArray())
        doc = QJsonDocument(v.toArray());
    else
        doc = QJsonDocument(QJsonArray{v});
    return doc.toJson(QJsonDocument::Indented);
}

}  // namespace

QStringList goldenInputs(const QString& reader) {
    QStringList out;
    const QDir dir(dataPath(reader));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (name.endsWith(QLatin1String(".expected.json"))) continue;
        out << reader + QLatin1Char('/') + name;
    }
    return out;
}

::testing::AssertionResult matchesGolden(const QString& input, const QJsonValue& actual) {
    const QString expectedFile = expectedPath(input);
    const QByteArray got = text(actual);
    if (qEnvironmentVariable("JETLORE_UPDATE_GOLDEN") == QLatin1String("1")) {
        QFile out(expectedFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(got) != got.size())
            return ::testing::AssertionFailure() << "cannot write " << expectedFile.toStdString();
        return ::testing::AssertionSuccess();
    }
    QFile in(expectedFile);
    if (!in.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no expected file " << expectedFile.toStdString()
                                             << " (JETLORE_UPDATE_GOLDEN=1 writes it)";
    QJsonParseError error;
    const QJsonDocument expected = QJsonDocument::fromJson(in.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return ::testing::AssertionFailure()
               << expectedFile.toStdString() << ": " << error.errorString().toStdString();
    const QByteArray want = expected.toJson(QJsonDocument::Indented);
    if (want == got) return ::testing::AssertionSuccess();

    const QString failFile = QDir::current().filePath(
        QString(input).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".json.fail"));
    QFile fail(failFile);
    if (fail.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail.write(got);
    fail.close();
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), expectedFile, failFile});
    QByteArray shown;
    if (diff.waitForFinished(10000)) shown = diff.readAllStandardOutput();
    // Without a diff program, or when it takes over ten seconds, both texts are shown whole.
    if (shown.isEmpty()) shown = "expected:\n" + want + "\nactual:\n" + got;
    return ::testing::AssertionFailure()
           << input.toStdString() << " differs from its golden file (actual in "
           << failFile.toStdString() << "):\n"
           << shown.toStdString();
}

}  // namespace jltest
