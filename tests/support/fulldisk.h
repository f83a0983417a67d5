#pragma once
#include <sys/resource.h>

#include <csignal>

namespace jltest {

// A full disk for the object's span, for the whole process and every thread in
// it: no write to a file gets through (the process's file size limit at 0, with
// the signal that limit sends ignored, so that each write fails as one on a full
// disk does). Folders can still be made and files removed. Needs no privilege.
class FullDisk {
public:
    FullDisk() {
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*handler_)(int) = SIG_DFL;
};

}  // namespace jltest
