#pragma once
// The screenshot tool's registry. Each area adds a file shots_<area>.cpp with
// JL_SHOT entries; the tool runs every entry in a fresh environment (its own
// documents folder, user database from the template, the stand-in services
// in-process, a pinned clock) and saves what the entry returns as
// <name>.png, where the name is "<family>-<ClassName>[-<variant>]".
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/appstate.h"
#include "core/localstore.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "screenkit/screenstate.h"

namespace jl {
class Services;
class TripStore;
}  // namespace jl

namespace jl::standin {
class Server;
}

namespace jl::shots {

class Env {
public:
    // `family` is "phone" or "tablet"; `systemVersion` selects the drawing generation.
    Env(const QString& family, double systemVersion);
    ~Env();
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

    // The instant every shot is taken at (the stand-in's scenario plays around it).
    static QDateTime now();

    // Starts the stand-in services in-process and points the application at them.
    jl::standin::Server& standin();

    // A window of the family's size (tablet: landscape unless `portrait`).
    ui::Window* window(bool portrait = false);
    // A window showing `root` inside a navigation controller with the bar tint.
    ui::NavigationController* showInNavigation(ui::ViewController* root, bool portrait = false);
    // A window showing `vc` as its root screen (a `vc` without an owner goes with the
    // environment).
    ui::Window* show(ui::ViewController* vc, bool portrait = false);

    // Lets queued events, delayed calls and layouts run for `ms` milliseconds.
    static void settle(int ms = 50);

    LocalStore& store() { return store_; }
    AppDelegateState& state() { return state_; }
    // The services the shot's screens are handed (made on first use).
    Services& services();
    // The trips service's store and its trip list.
    TripStore& tripStore();
    bool isTablet() const { return tablet_; }

private:
    QTemporaryDir dir_;
    QString savedDocuments_;
    LocalStore store_;
    AppDelegateState state_;
    // The screens' shared state, fresh for each shot like the application state.
    ScreenState screens_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<jl::standin::Server> server_;
    std::unique_ptr<ui::Window> window_;
    bool tablet_ = false;
};

// What a shot returns: the widget to grab (normally the window), or nullptr when
// the shot could not be made (the tool reports it and fails).
using ShotFn = std::function<QWidget*(Env&)>;

struct Shot {
    QString name;          // "<family>-<ClassName>[-<variant>]"
    double systemVersion;  // 4.2 unless the shot is of the pre-4.0 look
    ShotFn make;
};

std::vector<Shot>& registry();

struct Registrar {
    Registrar(const char* name, double systemVersion, ShotFn fn) {
        registry().push_back({QString::fromLatin1(name), systemVersion, std::move(fn)});
    }
};

}  // namespace jl::shots

#define JL_SHOT_CAT2(a, b) a##b
#define JL_SHOT_CAT(a, b) JL_SHOT_CAT2(a, b)
// JL_SHOT("phone-SearchFlightViewController", 4.2) { ...; return env.window(); }
#define JL_SHOT(NAME, VERSION)                                             \
    static QWidget* JL_SHOT_CAT(jl_shot_, __LINE__)(jl::shots::Env & env); \
    static const jl::shots::Registrar JL_SHOT_CAT(jl_shot_reg_, __LINE__)( \
        NAME, VERSION, &JL_SHOT_CAT(jl_shot_, __LINE__));                  \
    static QWidget* JL_SHOT_CAT(jl_shot_, __LINE__)([[maybe_unused]] jl::shots::Env & env)
