#pragma once
#include <QStringList>
#include <QTextStream>

namespace inspect {

// One subcommand of jetlore-inspect: its arguments (after the command name), and
// streams for the result and for messages. Answers the process exit status.
using Command = int (*)(const QStringList& args, QTextStream& out, QTextStream& err);

struct CommandInfo {
    const char* name;
    const char* usage;  // arguments, for the help text
    const char* summary;
    Command run;
};

// Every command, defined in its own file. Add new commands to the table in main.cpp.
int archiveCommand(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace inspect
