#include "app/agent_tools/extensions/personalization/agent_personalization_instructions_handle.hpp"

#include <utility>

#include "app/agent_tools/extensions/failures/settings_operation_failure_reporting.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {
namespace {

using InstructionsOutcome = std::expected<std::string, AgentPersonalizationError>;

}  // namespace

AgentPersonalizationInstructionsHandle::AgentPersonalizationInstructionsHandle(Dependencies dependencies)
    : blocking_(dependencies.blocking),
      reportFailure_(std::move(dependencies.reportFailure)) {
  if (dependencies.vadedHomeURL) store_.emplace(*dependencies.vadedHomeURL, dependencies.lockWait);
  if (!reportFailure_) {
    reportFailure_ = [](const AgentPersonalizationError& error, std::string_view operation) {
      reportSettingsOperationFailure("personalization_settings", operation, "AgentPersonalizationFailure",
                                     agentPersonalizationFailureName(error.failure));
    };
  }
}

void AgentPersonalizationInstructionsHandle::setDraft(std::string draft) { observers_.assign(draft_, std::move(draft)); }

bool AgentPersonalizationInstructionsHandle::canSave() const {
  return hasUnsavedChanges() && failure_ != AgentPersonalizationFailure::conflict &&
         failure_ != AgentPersonalizationFailure::overridden;
}

void AgentPersonalizationInstructionsHandle::record(const AgentPersonalizationError& error) {
  reportFailure_(error, "record(_:)");
  observers_.assign(failure_, std::optional(error.failure));
}

boost::asio::awaitable<void> AgentPersonalizationInstructionsHandle::reload(bool discardingDraft) {
  if (!store_) {
    record({AgentPersonalizationFailure::unavailable, "no agent home is known"});
    co_return;
  }
  // The editor and the runtime agree on the limit: a larger file is refused, not loaded.
  auto reading = blocking_->run([store = *store_]() -> InstructionsOutcome {
    if (auto ensured = store.ensureDefaultGlobalInstructions(); !ensured) return std::unexpected(ensured.error());
    return store.readEffectiveGlobalInstructions(MacOSAgentPersonalizationStore::kGlobalInstructionsByteLimit);
  });
  const InstructionsOutcome read = co_await std::move(reading);
  if (!read) {
    record(read.error());
    co_return;
  }
  if (!discardingDraft && hasUnsavedChanges()) {
    // The file changed under unsaved edits: they stay, and saving waits for a reload that discards them.
    if (*read != *saved_) observers_.assign(failure_, std::optional(AgentPersonalizationFailure::conflict));
    co_return;
  }
  observers_.assign(saved_, std::optional(*read));
  observers_.assign(draft_, *read);
  observers_.assign(failure_, std::optional<AgentPersonalizationFailure>());
  observers_.assign(didSave_, false);
}

boost::asio::awaitable<void> AgentPersonalizationInstructionsHandle::save() {
  if (!canSave() || !store_) co_return;
  observers_.assign(didSave_, false);
  std::string written = draft_;
  auto saving = blocking_->run([store = *store_, text = written, expected = *saved_] {
    return store.saveGlobalInstructions(text, expected);
  });
  const auto saved = co_await std::move(saving);
  if (!saved) {
    record(saved.error());
    co_return;
  }
  observers_.assign(saved_, std::optional(std::move(written)));
  observers_.assign(failure_, std::optional<AgentPersonalizationFailure>());
  observers_.assign(didSave_, true);
}

}  // namespace wayfern
