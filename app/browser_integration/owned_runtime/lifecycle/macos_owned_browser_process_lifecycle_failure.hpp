#pragma once
// The failures of the process-lifecycle service's operations. The case name is the stable code; the
// app-server process appends the plain text to its "processLifecycleStartup." or
// "processLifecycleClosure." reason.
#include <cstdint>
#include <string>
#include <variant>

#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// A system call that failed: its label ("mkdtemp", "socket", "kqueue", "write", ...) and error number.
struct LifecycleSocketOperation {
  std::string operation;
  std::int32_t code = 0;
  friend bool operator==(const LifecycleSocketOperation&, const LifecycleSocketOperation&) = default;
};

#define MACOS_OWNED_BROWSER_PROCESS_LIFECYCLE_FAILURE_CASES                                                      \
  ((socketOperation, LifecycleSocketOperation, ((std::string, operation))((std::int32_t, code))))(               \
      (peerSignature, std::int32_t))((alreadyStarted))((notStarted))((notSealed))((invalidTimeout))((timedOut))( \
      (closureUnknown))((invalidProtocol))((registrationRejected))((invalidProductRoot))((peerIdentity))(        \
      (peerHardenedRuntime))

class MacOSOwnedBrowserProcessLifecycleFailure {
 public:
  using Payload = std::variant<std::monostate, LifecycleSocketOperation, std::int32_t>;
  FOUNDATION_FAILURE_CASES(MacOSOwnedBrowserProcessLifecycleFailure,
                           MACOS_OWNED_BROWSER_PROCESS_LIFECYCLE_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME

  // "socketOperation(operation: \"kqueue\", code: 24)", "peerSignature(status: -3008)", "timedOut".
  std::string plainText() const;
};

}  // namespace wayfern
