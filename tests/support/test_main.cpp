#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include "platform/foundation/background.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/view.h"

// Every test binary runs headless with a private documents, cache and settings
// folder, so that nothing a test writes reaches the user's files.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web engine, loaded with the first web page, shares the GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    jl::ui::useSystemFont();
    QTemporaryDir home;
    jl::Paths::setDocuments(home.filePath(QStringLiteral("documents")));
    jl::Paths::setCaches(home.filePath(QStringLiteral("caches")));
    jl::Paths::setConfig(home.filePath(QStringLiteral("config")));
    jl::UserDefaults::setStandardPath(home.filePath(QStringLiteral("config/defaults.ini")));
    // A lock taken twice or held across a wait on the main thread stops the test
    // with a message instead of hanging it.
    jl::setStrictThreadChecks(true);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work still on the workers' threads (a picture kept in the caches, an answer
    // read) ends before the folders and the application go.
    jl::waitForBackgroundWork(10);
    QThreadPool::globalInstance()->waitForDone(10000);
    // Written now, while the folder is there: the settings left unsaved would
    // otherwise be written at exit and bring the removed folder back.
    jl::UserDefaults::standard().synchronize();
    return result;
}
