#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

namespace jltest {

// Every write of a byte into a file fails, for as long as this lives, as on a
// full disk: the process's file-size limit goes to 0 (write() then fails with
// EFBIG, the signal that would come with it ignored). Opening, reading, creating
// an empty file and renaming still work. Needs no privilege: a process may lower
// its own limit and raise it again up to its hard limit.
class FailingWrites {
public:
    FailingWrites() {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &previous_), 0);
        rlimit none = previous_;
        none.rlim_cur = 0;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    }
    ~FailingWrites() {
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &previous_), 0);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = SIG_DFL;
};

}  // namespace jltest
