#pragma once
#include <functional>

namespace jl {

// Work that leaves the main thread: fetching and reading feeds, decoding and
// storing pictures. Each call runs on a worker of the application's own pool
// (a few threads; more calls wait their turn) and hands its results back with
// callOnMain. A worker never touches a view.
void performInBackground(std::function<void()> work);

// Waits until every call made so far has ended (tests, shutdown); false when
// that took longer than `timeoutSeconds`.
bool waitForBackgroundWork(double timeoutSeconds);

}  // namespace jl
