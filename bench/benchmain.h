#pragma once
// The main of a benchmark program whose benchmarks need widgets.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

#include "platform/ui/view.h"

namespace bench {

// Runs the registered benchmarks inside a widget application, offscreen unless a
// platform was chosen; `prepare` runs once the application exists.
inline int runInWidgetApp(int argc, char** argv, const std::function<void()>& prepare = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // As in the application, the GL context the web engine shares is made when
    // its library loads (platform/system/webmodule.cpp), not here.
    QApplication app(argc, argv);
    jl::ui::useSystemFont();
    if (prepare) prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
