#include "app/browser_integration/turn_source/turn_source_resolver.hpp"

#include <utility>

#include "app/shared_values/chrome_distributions/browser_distribution_table.hpp"

namespace wayfern {
namespace {

boost::asio::awaitable<BrowserTurnSourceResolution> resolveThroughRuntime(
    std::shared_ptr<AgentBrowserTurnSourceResolving> resolving, AgentRuntimeGeneration generation, std::string threadID,
    std::string turnID) {
  const auto answer = co_await resolving->resolveTurnSource(generation, std::move(threadID), std::move(turnID));
  if (const auto* reason = answer.unavailableReason()) co_return BrowserTurnSourceResolution::unavailable(*reason);
  co_return BrowserTurnSourceResolution::available(browserTurnSourceOf(*answer.availableSource()));
}

}  // namespace

BrowserTurnSource browserTurnSourceOf(const AgentBrowserTurnSource& source) {
  const auto application = BrowserDistributionTable::applicationIdentifierOf(source.bundleIdentifier);
  return {source.activationID.lowercaseText(), source.windowID, source.processID, source.applicationDisplayName,
          application ? std::string(*application) : source.bundleIdentifier};
}

MacOSBrowserTurnSourceServiceConfiguration::Resolver browserTurnSourceResolverOver(
    std::shared_ptr<AgentBrowserTurnSourceResolving> resolving, AgentRuntimeGeneration generation) {
  return [resolving = std::move(resolving), generation](std::string threadID, std::string turnID) {
    return resolveThroughRuntime(resolving, generation, std::move(threadID), std::move(turnID));
  };
}

}  // namespace wayfern
