#include "app/browser_integration/owned_runtime/preflight/companion_connection_preflight.hpp"

#include <boost/asio/this_coro.hpp>
#include <chrono>
#include <utility>
#include <vector>

#include "app/browser_integration/owned_runtime/preflight/preflight_child_run.hpp"
#include "app/browser_integration/owned_runtime/preflight/preflight_diagnosis.hpp"
#include "app/browser_integration/owned_runtime/preflight/preflight_pipes.hpp"
#include "app/browser_integration/owned_runtime/provider_executable/verified_provider_executable.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {
namespace {

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> entries;
  for (const auto& [name, value] : environment) {
    if (name != "LANG") entries.push_back(name + "=" + value);
  }
  entries.emplace_back("LANG=en_US.UTF-8");
  return entries;
}

}  // namespace

boost::asio::awaitable<VadedJSONValue> runCompanionConnectionPreflight(
    foundation::Clock& clock, foundation::BlockingExecutor& blocking, std::filesystem::path executableURL,
    std::string expectedDigest, std::map<std::string, std::string> environment, std::string source,
    foundation::Clock::Duration timeout) {
  // Every way out must still end the child: no await may throw for the cancellation it reports.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (co_await isPreflightCancelled()) co_return makePreflightDiagnosis("preflightCancelled");
  if (timeout <= foundation::Clock::Duration::zero()) co_return makePreflightDiagnosis("preflightTimeoutInvalid");
  const auto deadline =
      clock.continuousNow() + std::chrono::duration_cast<foundation::ContinuousClock::duration>(timeout);
  if (source.size() > kLargestCompanionPreflightSource) co_return makePreflightDiagnosis("preflightSourceTooLarge");

  // Hashing reads the whole provider: off the caller's strand.
  auto opening = blocking.run(
      [executableURL, expectedDigest] { return openVerifiedProviderExecutable(executableURL, expectedDigest); });
  auto executable = co_await std::move(opening);
  if (!executable) {
    if (executable.error().kind == ProviderExecutableFailure::Kind::identityChanged) {
      co_return makePreflightDiagnosis("preflightProviderIdentityChanged");
    }
    co_return makePreflightDiagnosis("preflightProviderUnavailable", executable.error().description);
  }

  auto pipes = makePreflightPipes();
  if (!pipes) co_return makePreflightDiagnosis("preflightPipeConfigurationFailed", errnoDetails(pipes.error()));
  if (auto error = configurePreflightPipes(*pipes)) {
    co_return makePreflightDiagnosis("preflightPipeConfigurationFailed", errnoDetails(*error));
  }
  if (co_await isPreflightCancelled()) co_return makePreflightDiagnosis("preflightCancelled");
  if (clock.continuousNow() >= deadline) co_return makePreflightDiagnosis("preflightTimedOut");

  co_return co_await runPreflightChild(clock, deadline, *executable, childEnvironment(environment), std::move(*pipes),
                                       std::move(source));
}

}  // namespace wayfern
