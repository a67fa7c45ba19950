#include "browser_provider/entry/browser_provider_composition.hpp"

#include <unistd.h>

#include <ctime>
#include <stdexcept>
#include <utility>

#include "browser_provider/approvals/upload/browser_file_authorizations.hpp"
#include "browser_provider/broker/broker_mode.hpp"
#include "browser_provider/entry/companion_preflight_mode.hpp"
#include "browser_provider/mcp/browser_program_coordinator_runner.hpp"
#include "browser_provider/mcp/browser_program_mcp_server.hpp"
#include "browser_provider/mcp/browser_program_mcp_stdio.hpp"
#include "browser_provider/runtime/worker/browser_program_worker.hpp"
#include "libs/program_runtime/worker/worker_process_limits.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "platform/application_locations.hpp"

namespace browser_provider {
namespace {

using Outcome = BrowserProviderModes::Outcome;

double wallSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

Outcome runMCPServer(const BrowserProviderComposition& composition) {
  auto stdio = BrowserProgramMCPStdio::make(STDIN_FILENO, STDOUT_FILENO);
  if (!stdio) return std::unexpected(std::move(stdio.error()));
  auto settings = browserServiceSettings(composition.environment);
  settings.applicationIdentityCheck = composition.workerLaunch.identityCheck;
  auto service = composition.makeBrowserService(settings);
  foundation::SystemClock clock;
  const BrowserProgramWorkerCoordinator coordinator(composition.workerLaunch, std::move(service), clock);
  BrowserProgramCoordinatorRunner runner(coordinator);
  const BrowserFileAuthorizations authorizations(
      platform::ApplicationLocations(composition.environment).applicationSupport(), wallSeconds);
  BrowserProgramMCPServer server(**stdio, runner, authorizations);
  return server.run();
}

}  // namespace

BrowserProgramWorkerLaunch packagedWorkerLaunch(const std::filesystem::path& executable,
                                                std::span<const std::uint8_t> publicKey,
                                                foundation::BlockingExecutor& blocking) {
  // A provider outside a package finds no manifest: its workers are then refused at launch.
  return {executable,
          std::make_shared<const wayfern::ExecutableIdentityCheck>(std::vector<std::uint8_t>(publicKey.begin(), publicKey.end()),
                                                                   wayfern::packagedManifestOfHelper(executable).value_or("")),
          &blocking};
}

BrowserProviderModes browserProviderModes(BrowserProviderComposition composition) {
  auto shared = std::make_shared<BrowserProviderComposition>(std::move(composition));
  return BrowserProviderModes{
      [shared] { return runMCPServer(*shared); },
      [shared] {
        return runBrowserConnectionBroker(platform::Environment::process(), {STDOUT_FILENO, STDERR_FILENO},
                                          *shared->workerLaunch.identityCheck);
      },
      [] {
        // The worker runs a model's program: it keeps none of the provider's descriptors and writes no
        // core file, which would hold the pages and screenshots it read.
        program_runtime::prepareWorkerProcess();
        auto ran = runBrowserProgramWorker(standardBrowserProgramWorkerSetup());
        if (ran) return Outcome{};
        if (auto* failure = std::get_if<BrowserProgramFailure>(&ran.error())) return Outcome(std::unexpected(*failure));
        // A frame whose text the provider's JSON refuses is no failure of the program: the entry reports
        // what it cannot name as an unknown failure.
        throw std::runtime_error(std::string(describe(std::get<BrowserProgramJSONDecodeFailure>(ran.error()))));
      },
      [shared] { return runCompanionBrowserPreflight(*shared, STDIN_FILENO, STDOUT_FILENO); },
      [shared](std::span<const std::string> command) {
        return runDevelopmentWindowContextMode(shared->environment, command, STDOUT_FILENO, STDERR_FILENO);
      },
  };
}

}  // namespace browser_provider
