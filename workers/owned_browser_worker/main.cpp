// corvane-talvo-owned-browser-worker: runs browser programs for the owned browser runtime over
// newline-delimited JSON on its standard input and output. See owned_browser_worker.hpp.
#include "foundation/concurrency/system_clock.hpp"
#include "workers/owned_browser_worker/owned_browser_worker.hpp"

int main() {
  foundation::SystemClock clock;
  workers::runOwnedBrowserWorker({.clock = &clock, .limits = {}});
}
