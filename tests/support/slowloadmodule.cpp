// A module that takes a while to load: its first object is made at once, the
// second only after a pause, as a large library's objects are made one by one.
// The first one, torn down before the second was made, ends the process with
// status 3.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

bool whole = false;

struct First {
    ~First() {
        if (!whole) {
            std::fputs("slow module: torn down while it was still loading\n", stderr);
            _exit(3);
        }
        std::fputs("slow module: torn down after its load\n", stderr);
    }
};
First first;

struct Second {
    Second() {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        whole = true;
    }
};
Second second;

int entryValue = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) void* jetlore_slowload_entry() {
    return &entryValue;
}
