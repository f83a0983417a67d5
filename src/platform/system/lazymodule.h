#pragma once
// Shared modules the application loads when first needed, so that their large
// libraries (the web engine, positioning) are not loaded at start. Each lives
// beside the executable as jetlore-<name>.so; programs run from the build tree
// (tests, tools, benchmarks) find them in the build's application folder.
#include <QString>
#include <functional>

namespace jl {

// Where the module file is looked for: beside the executable, else in the build
// tree's application folder.
QString lazyModulePath(const QString& fileName);

// Loads the module (once per file for the life of the process) and answers its
// entry point's result, or null with `error` set.
void* loadLazyModule(const QString& fileName, const char* entry, QString* error);

// Whether the module file has been loaded by this process.
bool lazyModuleLoaded(const QString& fileName);

// Starts loading the module on a worker (once per file), so that its first use
// finds its libraries loaded and relocated. A process that ends while a module
// loads waits for the load when its application quits or is destroyed, before
// anything is torn down: what a library makes while it loads is torn down at the
// process's end before what was made earlier, so an end during the load would
// tear down the library's first objects while the worker still makes the rest.
// `before`, when given, runs on the worker first.
void prepareLazyModule(const QString& fileName, const char* entry,
                       std::function<void()> before = {});

}  // namespace jl
