#pragma once
// The history services of the application: one workspace resolver on the agent workspaces root, shared
// by the catalog and the list-change fan-out, both on the composed agent runtime. Neither fails to
// compose: an unlocatable root or a missing runtime shows in each query's failure instead.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "app/conversation/history_catalog/conversation_history_workspace_resolver.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/location_failure.hpp"

namespace platform {
class ApplicationLocations;
}

namespace wayfern {

class ConversationHistoryCatalog;
class ConversationHistoryListChanges;
class ConversationItemComposition;
class HomeHistoryConversationFactory;

struct ConversationHistoryServices {
  ConversationHistoryWorkspaceResolver workspaceResolver;
  std::shared_ptr<ConversationHistoryCatalog> catalog;
  std::shared_ptr<ConversationHistoryListChanges> listChanges;
};

// <Application Support>/Corvane Talvo/AgentWorkspaces, looked up, not created.
std::expected<std::filesystem::path, platform::LocationFailure> agentWorkspacesRoot(
    const platform::ApplicationLocations& locations);

// The resolver's root is the agent workspaces root.
// Each service runs on a strand of its own made from `executor`; `clock` outlives them. The list changes
// note in `goneThreads` every thread deleted or archived once they follow the runtime
// (`ConversationHistoryListChanges::followForGoneThreads`).
ConversationHistoryServices composeConversationHistory(const platform::ApplicationLocations& locations,
                                                       const AgentRuntimeService& runtime,
                                                       const boost::asio::any_io_executor& executor,
                                                       foundation::Clock& clock,
                                                       std::shared_ptr<ConversationHistoryDeletedThreads> goneThreads);

// The conversations the home view model shows beside the history, each put together by `items` with its
// page from `resourcesDirectory` in the interface language `effectiveLanguage` gives, and retired by it
// once the model releases them. `items` is set before the first conversation is made and outlives them
// all. GLib main context.
std::shared_ptr<HomeHistoryConversationFactory> composeHistoryConversations(
    const std::unique_ptr<ConversationItemComposition>& items, std::filesystem::path resourcesDirectory,
    std::function<WayfernLanguage()> effectiveLanguage);

}  // namespace wayfern
