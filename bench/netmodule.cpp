// The first use of the network module: loading it as a Qt plugin (its metadata
// read from the file, the plugin loaded, its five concerns looked up, the host's
// table handed over) against the plain floor, dlopen of the same file (with the
// lazy binding Qt's loader asks for) and a call of its instance function.
// Each load runs in a fresh process that has not loaded Qt's network library
// (bench_netload), so the library's own loading is in both; rounds alternate,
// medians compared. The loader reads the plugin's metadata from the file before it
// loads it (about 0.3 ms, once, after the first paint): at most 1.3x the floor.
#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <vector>

#include "figures.h"

namespace {

// Nanoseconds one load took, or a negative number when it failed.
double loadOnce(const char* how) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString here = QCoreApplication::applicationDirPath() + u'/';
    p.start(here + QStringLiteral(JETLORE_NETLOAD),
            {QString::fromLatin1(how), here + QStringLiteral(JETLORE_NET_MODULE)});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return -1;
    bool ok = false;
    const double ns = p.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? ns : -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Both files are in the page cache before the rounds.
    if (loadOnce("plugin") < 0 || loadOnce("dlopen") < 0) {
        std::fprintf(stderr, "netmodule: the module did not load\n");
        return 1;
    }
    std::vector<double> plugin, plain;
    for (int round = 0; round < 31; ++round) {
        const bool pluginFirst = round % 2 == 0;
        const double a = pluginFirst ? loadOnce("plugin") : loadOnce("dlopen");
        const double b = pluginFirst ? loadOnce("dlopen") : loadOnce("plugin");
        if (a < 0 || b < 0) return 1;
        plugin.push_back(pluginFirst ? a : b);
        plain.push_back(pluginFirst ? b : a);
    }
    const double p = bench::median(plugin) / 1e6, d = bench::median(plain) / 1e6;
    bench::Figures fig;
    fig.ratio("first use of the network module: Qt plugin loader / dlopen of the same file", p / d,
              1.3, "plugin " + std::to_string(p) + " ms, dlopen " + std::to_string(d) + " ms");
    return fig.status();
}
