#include "lifecycle_helper/entry/helper_entry.hpp"

#include <csignal>

#include "lifecycle_helper/failure_line/failure_report.hpp"
#include "lifecycle_helper/modes/delivery_mode.hpp"
#include "lifecycle_helper/modes/process_guard_mode.hpp"
#include "lifecycle_helper/modes/serve_mode.hpp"

namespace lifecycle_helper {
namespace {

lifecycle_protocol::Decoded<void> runMode(const Configuration& configuration, const PeerValidation& peers) {
  switch (configuration.mode) {
    case HelperMode::serve:
      return std::unexpected(runServe(configuration, peers));
    case HelperMode::processGuard:
      return runProcessGuard(configuration, peers);
    case HelperMode::deliver:
    case HelperMode::deliverSession:
      return runDelivery(configuration, peers);
  }
  return lifecycle_protocol::failed(lifecycle_protocol::kFallbackFailureCode);
}

}  // namespace

int runLifecycleHelper(std::span<const std::string_view> arguments, const EnvironmentLookup& environment,
                       const CodeIdentitySource& codeIdentity) {
  // A peer that went away makes a write fail instead of ending the helper.
  std::signal(SIGPIPE, SIG_IGN);
  const auto configuration = parseConfiguration(arguments, environment);
  if (!configuration) {
    reportFailure(configuration.error().code);
    return kFailureExitStatus;
  }
  const CodeIdentityPeerValidation peers(configuration->trust, codeIdentity);
  const auto ended = runMode(*configuration, peers);
  if (ended) return 0;
  reportFailure(lifecycle_protocol::reportedCode(ended.error()));
  return kFailureExitStatus;
}

}  // namespace lifecycle_helper
