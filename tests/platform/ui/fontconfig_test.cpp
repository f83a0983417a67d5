// The font configuration the application reads at start in place of the system's.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <utility>

#include "platform/foundation/paths.h"
#include "platform/ui/view.h"

namespace {

// The file fontconfig picks for a pattern under a configuration file.
QString matchedFile(const QString& configuration, const QString& pattern) {
    QProcess fc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FONTCONFIG_PATH"));
    env.insert(QStringLiteral("FONTCONFIG_FILE"), configuration);
    fc.setProcessEnvironment(env);
    fc.start(QStringLiteral("fc-match"),
             {QStringLiteral("-f"), QStringLiteral("%{file}"), pattern});
    if (!fc.waitForFinished(20000) || fc.exitCode() != 0) return QString();
    return QString::fromUtf8(fc.readAllStandardOutput());
}

// The window's texts come out in the same faces as under the system's configuration.
TEST(FontConfiguration, TheShippedOneFindsTheWindowsFaces) {
    if (QStandardPaths::findExecutable(QStringLiteral("fc-match")).isEmpty())
        GTEST_SKIP() << "fontconfig's fc-match is not installed";
    const QString own = jl::Paths::inBundle(QStringLiteral("fonts.conf"));
    const std::pair<QString, QString> faces[] = {
        {QStringLiteral("DejaVu Sans"), QStringLiteral("/DejaVuSans.ttf")},
        {QStringLiteral("DejaVu Sans:bold"), QStringLiteral("/DejaVuSans-Bold.ttf")},
    };
    for (const auto& [pattern, face] : faces) {
        const QString file = matchedFile(own, pattern);
        EXPECT_TRUE(file.endsWith(face)) << pattern.toStdString() << ": " << file.toStdString();
        EXPECT_EQ(file, matchedFile(QStringLiteral("/etc/fonts/fonts.conf"), pattern));
    }
}

// The application's configuration has none of the system's alias rules, so a drawing
// whose text names another family ("Helvetica, sans-serif") came out in whatever face
// fontconfig found first, unlike the same drawing in the tools. Every drawing's text
// names the window's face first.
TEST(FontConfiguration, EveryDrawingsTextNamesTheWindowsFace) {
    const QRegularExpression family(QStringLiteral("font-family\\s*[=:]\\s*\"?([^\";]*)"));
    int texts = 0;
    for (const QString& name : QDir(QStringLiteral(":/images")).entryList({"*.svg"})) {
        QFile file(QStringLiteral(":/images/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString svg = QString::fromUtf8(file.readAll());
        for (auto m = family.globalMatch(svg); m.hasNext();) {
            ++texts;
            const QString first = m.next().captured(1).section(QLatin1Char(','), 0, 0);
            EXPECT_EQ(first.trimmed().toStdString(), "DejaVu Sans") << name.toStdString();
        }
    }
    EXPECT_GT(texts, 0);
}

// The application's configuration becomes the process's; one the user names wins.
TEST(FontConfiguration, OursIsTakenUnlessTheUserNamesOne) {
    const QString own = jl::Paths::inBundle(QStringLiteral("fonts.conf"));
    FcConfig* before = FcConfigReference(nullptr);  // the test's own, put back below
    ASSERT_NE(before, nullptr);

    qputenv("FONTCONFIG_FILE", "/home/someone/fonts.conf");
    EXPECT_FALSE(jl::ui::useOwnFontConfiguration(own));
    qunsetenv("FONTCONFIG_FILE");
    EXPECT_FALSE(jl::ui::useOwnFontConfiguration(own + QStringLiteral(".missing")));
    EXPECT_EQ(FcConfigGetCurrent(), before);

    ASSERT_TRUE(jl::ui::useOwnFontConfiguration(own));
    FcConfig* ours = FcConfigGetCurrent();
    EXPECT_NE(ours, before);
    QStringList files;
    FcStrList* list = FcConfigGetConfigFiles(ours);
    while (FcChar8* f = FcStrListNext(list))
        files << QFile::decodeName(reinterpret_cast<const char*>(f));
    FcStrListDone(list);
    EXPECT_EQ(files, QStringList{QFileInfo(own).canonicalFilePath()});

    FcConfigSetCurrent(before);
    FcConfigDestroy(before);
}

}  // namespace
