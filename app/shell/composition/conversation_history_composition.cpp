#include "app/shell/composition/conversation_history_composition.hpp"

#include <boost/asio/strand.hpp>

#include "app/conversation/history_catalog/services/agent_runtime_bus_conversation_list_evidence_source.hpp"
#include "app/conversation/history_catalog/services/conversation_history_catalog.hpp"
#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"
#include "app/conversation/conversation_item/conversation_web_item_history_conversation.hpp"
#include "app/conversation/desktop_services/url_opening/macos_conversation_external_url_opener.hpp"
#include "app/shell/composition/conversation_item_composition.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {

namespace {

ConversationHistoryWorkspaceResolver workspaceResolverOf(const platform::ApplicationLocations& locations) {
  auto root = agentWorkspacesRoot(locations);
  if (!root) {
    return ConversationHistoryWorkspaceResolver::unavailable(
        ConversationHistoryWorkspaceResolutionFailure::storageUnavailable(root.error()));
  }
  return ConversationHistoryWorkspaceResolver::available(std::make_shared<FileSystemConversationHistoryWorkspaceResolver>(*root));
}

}  // namespace

std::expected<std::filesystem::path, platform::LocationFailure> agentWorkspacesRoot(
    const platform::ApplicationLocations& locations) {
  auto applicationSupport = locations.applicationSupport();
  if (!applicationSupport) return std::unexpected(applicationSupport.error());
  return *applicationSupport / "AgentWorkspaces";
}

ConversationHistoryServices composeConversationHistory(const platform::ApplicationLocations& locations,
                                                       const AgentRuntimeService& runtime,
                                                       const boost::asio::any_io_executor& executor,
                                                       foundation::Clock& clock,
                                                       std::shared_ptr<ConversationHistoryDeletedThreads> goneThreads) {
  auto resolver = workspaceResolverOf(locations);
  const auto bus = runtime.bus();
  ConversationHistoryCatalogLoader::Runtime loaderRuntime(busInterfaceOf<AgentRuntimeBusRequests>(bus));
  if (!bus) loaderRuntime = std::unexpected(runtime.failure()->plainText());
  auto catalog = std::make_shared<ConversationHistoryCatalog>(
      boost::asio::make_strand(executor), ConversationHistoryCatalogLoader(std::move(loaderRuntime), resolver, clock));
  std::shared_ptr<ConversationListEvidenceSource> source;
  if (bus) {
    source = std::make_shared<AgentRuntimeBusConversationListEvidenceSource>(
        busInterfaceOf<AgentRuntimeBusConversationListPublication>(bus));
  }
  auto listChanges =
      std::make_shared<ConversationHistoryListChanges>(boost::asio::make_strand(executor), std::move(source), resolver,
                                                       std::move(goneThreads));
  return {std::move(resolver), std::move(catalog), std::move(listChanges)};
}

std::shared_ptr<HomeHistoryConversationFactory> composeHistoryConversations(
    const std::unique_ptr<ConversationItemComposition>& items, std::filesystem::path resourcesDirectory,
    std::function<WayfernLanguage()> effectiveLanguage) {
  return std::make_shared<ConversationWebItemHistoryConversations>(
      [&items, resourcesDirectory = std::move(resourcesDirectory), effectiveLanguage = std::move(effectiveLanguage)](
          const std::optional<ThreadID>& thread, const std::optional<std::filesystem::path>& workspace,
          std::function<void(const ThreadID&)> threadAdopted,
          std::function<CompanionConversationNewTaskRequestOutcome()> requestNewConversation) {
        auto composed = items->make({.resourcesDirectory = resourcesDirectory,
                                    .threadID = thread ? std::optional(thread->rawValue()) : std::nullopt,
                                    .effectiveLanguage = effectiveLanguage,
                                    .externalURLOpener = std::make_shared<MacOSConversationExternalURLOpener>(),
                                    .threadAdopted = std::move(threadAdopted),
                                    .requestNewConversation = std::move(requestNewConversation),
                                    .workspaceURL = workspace});
        return ConversationWebItemHistoryConversation::Parts{
            composed->item, composed->assembly, [&items, composed] { items->retire(composed); },
            composed->presentBugReport};
      });
}

}  // namespace wayfern
