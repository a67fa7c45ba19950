#pragma once
// How the responses relay is launched and how long its supervisor waits for it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class MacOSResponsesRelayBundleVerifier;

struct MacOSResponsesRelayProcessConfiguration {
  std::filesystem::path executablePath;
  // The upstream and service identity the relay admits; passed to it as they are.
  std::string upstreamBaseURL;
  std::string serviceName;
  // Limit of the wait for the readiness line.
  std::int32_t readinessTimeoutMilliseconds = 10'000;
  // Limit of each wait for the child's end: after SIGTERM, and again after SIGKILL.
  std::int32_t terminationTimeoutMilliseconds = 5'000;
  // Proves the program before each launch, which then runs the very file it checked. None only where
  // the relay is a test's own script.
  std::shared_ptr<const MacOSResponsesRelayBundleVerifier> bundleVerifier = nullptr;
  // Where the proof reads and digests the program: required with a verifier, and outlives the supervisor.
  foundation::BlockingExecutor* blocking = nullptr;

  friend bool operator==(const MacOSResponsesRelayProcessConfiguration&,
                         const MacOSResponsesRelayProcessConfiguration&) = default;
};

}  // namespace wayfern
