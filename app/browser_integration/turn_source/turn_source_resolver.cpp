#include "app/browser_integration/turn_source/turn_source_resolver.hpp"

#include <utility>

namespace wayfern {
namespace {

boost::asio::awaitable<BrowserTurnSourceResolution> resolveThroughRuntime(
    std::shared_ptr<AgentBrowserTurnSourceResolving> resolving, AgentRuntimeGeneration generation, std::string threadID,
    std::string turnID) {
  const auto answer = co_await resolving->resolveTurnSource(generation, std::move(threadID), std::move(turnID));
  if (const auto* reason = answer.unavailableReason()) co_return BrowserTurnSourceResolution::unavailable(*reason);
  const auto& source = *answer.availableSource();
  co_return BrowserTurnSourceResolution::available({source.activationID.lowercaseText(), source.windowID,
                                                    source.processID, source.applicationDisplayName,
                                                    source.bundleIdentifier});
}

}  // namespace

MacOSBrowserTurnSourceServiceConfiguration::Resolver browserTurnSourceResolverOver(
    std::shared_ptr<AgentBrowserTurnSourceResolving> resolving, AgentRuntimeGeneration generation) {
  return [resolving = std::move(resolving), generation](std::string threadID, std::string turnID) {
    return resolveThroughRuntime(resolving, generation, std::move(threadID), std::move(turnID));
  };
}

}  // namespace wayfern
