// jetlore-screenshots: renders every registered screen into a folder.
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <map>

#include "platform/ui/view.h"
#include "shots.h"

// Turns the registered shots into PNG files. The entries are sorted by name, then either listed
// or, if their name matches the pattern, run one after another. For each of these a fresh
// environment is built, the entry's function gives back a widget, and the widget is grabbed and
// saved under the shot's name. A shot that fails is reported and counted and the loop goes on, so
// one bad screen does not stop the rest but still makes the exit code 1.
int main(int argc, char** argv) {
    // Qt reads this variable while QApplication is built, so it is set before that; a platform
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web engine, loaded with the first web page, shares the GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    jl::ui::useSystemFont();
    // The device the shots show is set to US English, whatever the build machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTextStream err(stderr), out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help")) {
        out << "usage: jetlore-screenshots DIR [NAME-PATTERN]\n"
               "Saves a PNG of every screen (<family>-<ClassName>[-<variant>].png) into DIR;\n"
               "NAME-PATTERN (a regular expression) picks some of them; --list lists them.\n";
        return args.isEmpty() ? 2 : 0;
    }
    auto& shots = jl::shots::registry();
    // C++ does not fix the order in which static objects of different source files register, so
    // sorting keeps the output stable.
    std::sort(shots.begin(), shots.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    if (args.first() == QLatin1String("--list")) {
        for (const auto& s : shots) out << s.name << '\n';
        return 0;
    }
    const QDir dir(args.first());
    if (!QDir().mkpath(dir.path())) {
        err << "jetlore-screenshots: cannot make " << dir.path() << Qt::endl;
        return 1;
    }
    // Without a second argument the pattern is empty and matches every name. It is not anchored:
    // "AirportInfo" picks both the phone and the tablet shot.
    const QRegularExpression pattern(args.value(1));
    std::map<QString, int> seen;
    int failed = 0, written = 0;
    for (const auto& s : shots) {
        if (!pattern.match(s.name).hasMatch()) continue;
        // A second shot of the same name would overwrite the first one's PNG, so it is skipped and
        // counted as failed.
        if (++seen[s.name] > 1) {
            err << "jetlore-screenshots: two shots are named " << s.name << Qt::endl;
            ++failed;
            continue;
        }
        const QString family = s.name.section(QLatin1Char('-'), 0, 0);
        jl::shots::Env env(family, s.systemVersion);
        // The widget normally belongs to env, which is destroyed at the end of this turn, so it is
        // grabbed and saved before then.
        QWidget* w = s.make(env);
        jl::shots::Env::settle();
        const QString file = dir.filePath(s.name + QStringLiteral(".png"));
        if (!w || !w->grab().save(file)) {
            err << "jetlore-screenshots: could not make " << s.name << Qt::endl;
            ++failed;
            continue;
        }
        ++written;
    }
    out << written << " screenshots in " << dir.absolutePath() << Qt::endl;
    return failed ? 1 : 0;
}
