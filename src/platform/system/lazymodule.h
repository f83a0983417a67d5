#pragma once
// Shared modules the application loads when first needed, so that their large
// libraries (the web engine, positioning) are not loaded at start. Each lives
// beside the executable as jetlore-<name>.so; programs run from the build tree
// (tests, tools, benchmarks) find them in the build's application folder.
#include <QString>

namespace jl {

// Where the module file is looked for: beside the executable, else in the build
// tree's application folder.
QString lazyModulePath(const QString& fileName);

// Loads the module (once per file for the life of the process) and answers its
// entry point's result, or null with `error` set.
void* loadLazyModule(const QString& fileName, const char* entry, QString* error);

// Whether the module file has been loaded by this process.
bool lazyModuleLoaded(const QString& fileName);

}  // namespace jl
