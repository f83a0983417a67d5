#pragma once
#include <QTest>

#include "details/jetloredetails.h"
#include "flightmaps/tabletmapscreens.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/popover.h"
#include "platform/ui/rotation.h"
#include "platform/ui/transitions.h"
#include "search/leftviewcontroller.h"
#include "search/listfixture.h"
#include "search/qzlistflightsipad.h"
#include "shell/mainviewcontroller.h"
#include "trips/rightviewcontroller.h"

// The tablet window showing the two-pane shell in landscape (rotation installed),
// the application's state in keys mode with a pinned clock, animations of no
// duration.
class TabletTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        jl::DeviceProfile::current().family = jl::DeviceFamily::Tablet;
    }
    void TearDown() override {
        shell = nullptr;
        SearchTest::TearDown();
    }

    jl::MainViewController* openShell(bool portrait = false) {
        window = std::make_unique<jl::ui::Window>(jl::ui::Window::tabletSize(portrait));
        shell = new jl::MainViewController(services(), window.get());
        window->setRootViewController(shell);
        window->makeKeyAndVisible();
        jl::ui::installRotateCommand(window.get());
        settle();
        return shell;
    }
    void turn(jl::ui::InterfaceOrientation o) {
        jl::ui::setInterfaceOrientation(window.get(), o);
        settle();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    jl::LeftViewController* form() const { return shell->lview(); }
    jl::ui::NavigationController* left() const { return shell->leftNavbar(); }
    jl::ui::NavigationController* right() const { return shell->rightNavbar(); }
    // The class names of a pane's screens, bottom to top.
    static QStringList stack(jl::ui::NavigationController* nav) {
        QStringList out;
        for (auto* vc : nav->viewControllers()) out << jl::screenClassName(vc);
        return out;
    }
    // The frame of a view in the shell's content view (below the status bar).
    QRect inContent(QWidget* w) const {
        return QRect(w->mapTo(shell->contentView(), QPoint(0, 0)), w->size());
    }

    // Sends the form's query and waits until its answer is handled.
    void search() {
        form()->getJetlore();
        jl::runMainLoopUntil([&] { return !form()->statusQuery().isWaiting(); }, 10);
        settle();
    }

    jl::ui::animations::ScopedZeroDuration instant;
    jl::MainViewController* shell = nullptr;
};
