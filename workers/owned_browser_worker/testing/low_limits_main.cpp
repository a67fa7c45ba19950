// The owned-browser worker with limits low enough for a test to reach them in seconds: 2 s of CPU time
// and 128 MiB resident. Built for the tests only; the staged program keeps 300 s and 512 MiB.
#include "foundation/concurrency/system_clock.hpp"
#include "workers/owned_browser_worker/owned_browser_worker.hpp"

int main() {
  foundation::SystemClock clock;
  workers::runOwnedBrowserWorker({.clock = &clock, .limits = {.cpuTime = std::chrono::seconds(2), .residentBytes = 134'217'728}});
}
