#include "app/browser_integration/owned_runtime/services/owned_browser_runtime_services.hpp"

#include <utility>

#include "app/browser_integration/owned_runtime/preflight/companion_connection_preflight.hpp"
#include "app/browser_integration/owned_runtime/services/owned_browser_generation_services.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

class OwnedBrowserRuntimeServices final : public OwnedBrowserServices {
 public:
  explicit OwnedBrowserRuntimeServices(std::shared_ptr<const OwnedBrowserRuntimeServicesDependencies> dependencies)
      : dependencies_(std::move(dependencies)) {}

  boost::asio::awaitable<OwnedBrowserArtifactVerification> verifyArtifacts(
      std::filesystem::path resourceRoot) override {
    // The check reads and hashes every file: off the caller's strand.
    auto verifying = dependencies_->blocking->run(
        [dependencies = dependencies_, resourceRoot = std::move(resourceRoot)]() -> OwnedBrowserArtifactVerification {
          auto verified = MacOSOwnedBrowserRuntimeArtifacts::verifiedForLaunch(resourceRoot, dependencies->architecture,
                                                                               dependencies->checks);
          if (!verified) return std::unexpected(verified.error().description());
          return std::make_shared<const VerifiedOwnedBrowserRuntime>(std::move(*verified));
        });
    co_return co_await std::move(verifying);
  }

  std::shared_ptr<OwnedBrowserGeneration> makeGeneration(
      std::shared_ptr<const OwnedBrowserVerifiedArtifacts> artifacts,
      std::shared_ptr<AgentBrowserTurnSourceResolving> resolver) override {
    auto verified = std::dynamic_pointer_cast<const VerifiedOwnedBrowserRuntime>(std::move(artifacts));
    if (!verified) foundation::contractViolation("the owned browser's artifacts were verified elsewhere");
    return std::make_shared<OwnedBrowserGenerationServices>(dependencies_, std::move(verified), std::move(resolver));
  }

 private:
  const std::shared_ptr<const OwnedBrowserRuntimeServicesDependencies> dependencies_;
};

}  // namespace

std::shared_ptr<OwnedBrowserServices> makeOwnedBrowserRuntimeServices(
    OwnedBrowserRuntimeServicesDependencies dependencies) {
  if (!dependencies.clock || !dependencies.blocking || !dependencies.log || !dependencies.checks.signatures) {
    foundation::contractViolation("the owned browser's services miss their clock, executor, log or signatures");
  }
  if (!dependencies.preflight) {
    dependencies.preflight = [clock = dependencies.clock, blocking = dependencies.blocking](
                                 std::filesystem::path providerURL, std::string providerSHA256,
                                 std::map<std::string, std::string> environment, std::string source,
                                 std::chrono::milliseconds timeout) {
      return runCompanionConnectionPreflight(*clock, *blocking, std::move(providerURL), std::move(providerSHA256),
                                             std::move(environment), std::move(source), timeout);
    };
  }
  return std::make_shared<OwnedBrowserRuntimeServices>(
      std::make_shared<const OwnedBrowserRuntimeServicesDependencies>(std::move(dependencies)));
}

}  // namespace wayfern
