#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace jltest {

// The desktop's hand-off programs (xdg-open, xdg-email) replaced, for as long as
// this lives, by scripts first on PATH that write their arguments as one line
// into a log and end with `status` (0: opened; 3: no program for it, as
// xdg-utils say). The application starts them as it starts the real ones.
class FakeDesktopPrograms {
public:
    explicit FakeDesktopPrograms(int status) : path_(qgetenv("PATH")) {
        for (const char* name : {"xdg-open", "xdg-email"}) {
            QFile f(dir_.filePath(QLatin1String(name)));
            f.open(QIODevice::WriteOnly);
            f.write("#!/bin/sh\necho \"$(basename \"$0\") $*\" >> \"" + QFile::encodeName(log()) +
                    "\"\nexit " + QByteArray::number(status) + "\n");
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + path_);
    }
    ~FakeDesktopPrograms() { qputenv("PATH", path_); }
    FakeDesktopPrograms(const FakeDesktopPrograms&) = delete;
    FakeDesktopPrograms& operator=(const FakeDesktopPrograms&) = delete;

    // The programs started so far, one "program arguments" line each.
    QStringList calls() const {
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString log() const { return dir_.filePath(QStringLiteral("calls.log")); }
    QTemporaryDir dir_;
    QByteArray path_;
};

}  // namespace jltest
