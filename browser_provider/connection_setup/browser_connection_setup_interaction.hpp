#pragma once
// The user's part of a connection setup: the setup form is put to the user, then the connection the setup
// is about is watched for a bounded time. When the request asks for user guidance but the extension's
// state is unknown, an automatic preparation is offered first (the same request made non-interactive,
// with an identity and digest of its own); only if it does not bring exactly one connection is the user
// asked again with the guided request.
//
// Runs on the coordinator's thread and blocks it while the form is open and during a watch. Cancellation
// is seen before each look, so a cancelled call ends a watch within one pause and one look.
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"
#include "browser_provider/targeting/browser_connection_preparation.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace foundation {
class Clock;
}

namespace browser_provider {

class BrowserProgramInvocationContext;

struct BrowserConnectionSetupInteraction {
  static constexpr std::chrono::milliseconds kAutomaticWatch{45'000};
  static constexpr std::chrono::milliseconds kGuidedWatch{120'000};
  static constexpr std::chrono::milliseconds kUnguidedWatch{45'000};
  static constexpr std::chrono::milliseconds kPauseBetweenLooks{250};

  BrowserConnectionPreparing& preparation;
  BrowserProgramInvocationContext& context;
  // The watch windows are measured on its monotonic time.
  const foundation::Clock& clock;
  // Blocks for the pause between two looks; with a virtual clock a test moves the clock instead.
  std::function<void(std::chrono::milliseconds)> pause;
  std::function<std::expected<bool, BrowserProgramFailure>()> isCancelled;
  std::function<std::expected<BrowserProgramConnectionSetupOutcome, BrowserProgramFailure>(
      const BrowserProgramConnectionSetupRequest&)>
      requestConnectionSetup;
};

// Nothing when the call proceeds (the connection came, or the watch cannot decide); the outcome when it
// was not observed. `observedConnections` holds the inventory of the last look.
std::expected<std::optional<BrowserSetupConnectionNotObserved>, BrowserProgramFailure>
prepareConnectionWithUserInteraction(const BrowserConnectionSetupInteraction& interaction,
                                     const BrowserProgramConnectionSetupRequest& request, std::string_view method,
                                     const BrowserProgramJSONValue& arguments,
                                     std::vector<BrowserProgramJSONValue>& observedConnections);

// Blocks the calling thread until `duration` has passed on `clock`: a system clock's timer, or a virtual
// clock that another thread moves on.
void pauseOnClock(foundation::Clock& clock, std::chrono::milliseconds duration);

// The request of the automatic preparation: a fresh setup id, no user interaction, the digest of its
// binding, the page evidence kept only while it matches the source. A malformed binding fails with
// workerProtocolViolation "browser setup request binding invalid".
std::expected<BrowserProgramConnectionSetupRequest, BrowserProgramFailure> automaticPreparationRequest(
    const BrowserProgramConnectionSetupRequest& request);

}  // namespace browser_provider
