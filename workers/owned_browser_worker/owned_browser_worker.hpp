#pragma once
// corvane-talvo-owned-browser-worker's life: the resource guard first (it may end the process before
// anything else happens), then the session and its JavaScript context, then the reader of standard
// input, and the main thread handling one input event after another until the session ends the
// process. Nothing is written before the host's first message.
#include "foundation/concurrency/clock.hpp"
#include "workers/owned_browser_worker/owned_worker_resource_guard.hpp"

namespace workers {

struct OwnedBrowserWorkerSetup {
  foundation::Clock* clock = nullptr;
  OwnedWorkerResourceLimits limits;
};

[[noreturn]] void runOwnedBrowserWorker(const OwnedBrowserWorkerSetup& setup);

}  // namespace workers
