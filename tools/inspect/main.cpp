// jetlore-inspect: reads the application's stored and received data and prints it
// as JSON. One subcommand per kind of data; each lives in its own file.
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

const inspect::CommandInfo kCommands[] = {
    {"archive", "FILE", "decode a keyed archive of records and print it as JSON", &inspect::archiveCommand},
};

void usage(QTextStream& err) {
    err << "usage: jetlore-inspect COMMAND [ARGS...]\n\ncommands:\n";
    for (const auto& c : kCommands) err << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("-h") || args.first() == QLatin1String("--help")) {
        usage(err);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const auto& c : kCommands)
        if (name == QLatin1String(c.name)) return c.run(args, out, err);
    err << "unknown command: " << name << "\n";
    usage(err);
    return 2;
}
