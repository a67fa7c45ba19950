#include "app/conversation/git_changes/conversation_web_item_git_changes.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_commands.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turn_lifecycle_readouts.hpp"
#include "app/agent_runtime/process/launch/standardized_file_path.hpp"
#include "app/conversation/git_changes/git/macos_conversation_git_patch.hpp"
#include "app/conversation/git_changes/git_change_turn_history.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using CommandKind = ConversationGitChangeFailureKind;
using CommandError = ConversationGitChangeError;

constexpr std::array<std::string_view, 5> gitChangesParameterNames{"turnId", "operation", "token", "groupId", "paths"};

// Asks, each time, whether applying is still allowed: the item shows the command's document, and the
// thread has no running turn and no turn about to start.
MacOSConversationGitChanges::CanProceed gitChangeMayApply(std::shared_ptr<AgentRuntimeBus> bus, ThreadID threadID,
                                                          std::function<bool()> documentStillCurrent) {
  return [bus = busInterfaceOf<AgentRuntimeBusTurnLifecycleReadouts>(std::move(bus)), threadID = std::move(threadID),
          documentStillCurrent = std::move(documentStillCurrent)]() -> boost::asio::awaitable<bool> {
    auto snapshotting = bus->turnLifecycleSnapshot(threadID);
    const auto snapshot = co_await std::move(snapshotting);
    co_return documentStillCurrent && documentStillCurrent() && !snapshot.activeTurnID && !snapshot.turnStartPending;
  };
}

}  // namespace

ConversationWebItemGitChanges::ConversationWebItemGitChanges(foundation::Clock& clock,
                                                             foundation::BlockingExecutor& blocking,
                                                             std::filesystem::path privateTemporaryRoot,
                                                             std::filesystem::path gitProgram)
    : clock_(clock),
      gitChanges_(std::make_shared<MacOSConversationGitChangeGroups>(clock, blocking, std::move(privateTemporaryRoot),
                                                                     std::move(gitProgram))) {}

std::expected<std::string, ConversationGitChangeError> ConversationWebItemGitChanges::gitChangeSelectedPath(
    const foundation::Json& element) {
  const std::string* text = element.ifString();
  if (!text || !text->starts_with("/") || text->starts_with("//") || !foundation::text::isValidUTF8(*text) ||
      foundation::text::scalarCount(*text) > largestSelectedPathLength) {
    return std::unexpected(CommandKind::invalidRequest);
  }
  for (const char character : *text) {
    if (static_cast<unsigned char>(character) < 0x20) return std::unexpected(CommandKind::invalidRequest);
  }
  return standardizedFilePath(*text);
}

std::expected<bool, ConversationGitChangeError> ConversationWebItemGitChanges::isSelectedFileChange(
    const ConversationRuntimeFileChange& change, const std::set<std::string>& selection, const std::string& workspace) {
  const bool selected = selection.contains(resolvedConversationChangePath(change.path, workspace));
  if (change.kind.move_path &&
      selection.contains(resolvedConversationChangePath(*change.kind.move_path, workspace)) != selected) {
    return std::unexpected(CommandKind::invalidRequest);
  }
  return selected;
}

std::expected<std::vector<ConversationRuntimeFileChange>, ConversationGitChangeError>
ConversationWebItemGitChanges::selectedFileChanges(const std::vector<ConversationRuntimeFileChange>& changes,
                                                   const std::set<std::string>& selection,
                                                   const std::string& workspace) {
  std::vector<ConversationRuntimeFileChange> selected;
  for (const auto& change : changes) {
    auto isSelected = isSelectedFileChange(change, selection, workspace);
    if (!isSelected) return std::unexpected(isSelected.error());
    if (*isSelected) selected.push_back(change);
  }
  return selected;
}

boost::asio::awaitable<foundation::Json> ConversationWebItemGitChanges::handleGitChangesCommand(
    foundation::Json params, ConversationGitChangesItemState state) {
  auto answering = answer(std::move(params), std::move(state));
  auto answered = co_await std::move(answering);
  if (!answered) co_return conversationGitChangesUnavailableAnswer(conversationGitChangeFailureCode(answered.error()));
  co_return std::move(*answered);
}

boost::asio::awaitable<std::expected<foundation::Json, ConversationGitChangeError>> ConversationWebItemGitChanges::answer(
    foundation::Json params, ConversationGitChangesItemState state) {
  // Held here: the item may go while the command runs.
  const std::shared_ptr<MacOSConversationGitChangeGroups> groups = gitChanges_;
  const foundation::JsonObject* members = params.ifObject();
  if (!members || members->empty()) co_return std::unexpected(CommandKind::invalidRequest);
  const std::string* turnID = foundation::findString(*members, "turnId");
  const std::string* operation = foundation::findString(*members, "operation");
  if (!turnID || turnID->empty() || !operation) co_return std::unexpected(CommandKind::invalidRequest);
  for (const auto& [name, value] : *members) {
    if (std::find(gitChangesParameterNames.begin(), gitChangesParameterNames.end(), name) ==
        gitChangesParameterNames.end()) {
      co_return std::unexpected(CommandKind::invalidRequest);
    }
  }
  if (!state.threadID || !state.bus || !state.channelID) co_return std::unexpected(CommandKind::invalidRequest);
  const AgentRuntimeBusDeadline deadline = clock_.continuousNow() + commandDeadline;
  const auto commands = busInterfaceOf<AgentRuntimeBusCommands>(state.bus);
  const GitChangeTurnHistoryRequest history{*turnID, commands.get(), *state.channelID, *state.threadID, deadline};
  auto lookup = findGitChangeTurn(history);
  if (auto found = co_await std::move(lookup); !found) co_return std::unexpected(found.error());
  const std::string preparationKey = state.threadID->rawValue() + ":" + *turnID;

  if (*operation == "prepare") {
    const foundation::Json* paths = foundation::findMember(*members, "paths");
    if (members->contains("token") || members->contains("groupId") || !paths || !paths->ifArray() ||
        paths->ifArray()->empty() || paths->ifArray()->size() > largestSelectedPathCount) {
      co_return std::unexpected(CommandKind::invalidRequest);
    }
    std::set<std::string> selection;
    for (const foundation::Json& element : *paths->ifArray()) {
      auto path = gitChangeSelectedPath(element);
      if (!path) co_return std::unexpected(path.error());
      selection.insert(std::move(*path));
    }
    if (!state.resolveWorkspace) co_return std::unexpected(CommandKind::invalidRequest);
    auto resolving = state.resolveWorkspace(deadline);
    auto workspace = co_await std::move(resolving);
    if (!workspace) co_return std::unexpected(workspace.error());
    auto collecting = collectTurnFileChanges(history);
    auto lists = co_await std::move(collecting);
    if (!lists) co_return std::unexpected(lists.error());
    MacOSConversationGitChanges::History selected;
    for (const auto& list : *lists) {
      auto kept = selectedFileChanges(list, selection, *workspace);
      if (!kept) co_return std::unexpected(kept.error());
      if (!kept->empty()) selected.push_back(std::move(*kept));
    }
    if (selected.empty()) co_return std::unexpected(CommandKind::noChanges);
    auto preparing = groups->prepareGroups(preparationKey, *workspace, std::move(selected));
    auto prepared = co_await std::move(preparing);
    if (!prepared) co_return std::unexpected(prepared.error());
    co_return conversationGitChangesGroupsAnswer(foundation::toJSON(*prepared));
  }
  if (*operation == "apply") {
    const std::string* token = foundation::findString(*members, "token");
    const std::string* groupID = foundation::findString(*members, "groupId");
    if (members->contains("paths") || !token || !groupID) co_return std::unexpected(CommandKind::invalidRequest);
    const std::string groupKey = preparationKey + ":" + *groupID;
    const auto changes = groups->action(groupKey);
    if (!changes) co_return std::unexpected(CommandKind::expiredPreparation);
    auto applying =
        changes->apply(groupKey, *token, gitChangeMayApply(state.bus, *state.threadID, state.documentStillCurrent));
    auto applied = co_await std::move(applying);
    if (!applied) co_return std::unexpected(applied.error());
    co_return conversationGitChangesReadyAnswer(*applied);
  }
  co_return std::unexpected(CommandKind::invalidRequest);
}

}  // namespace wayfern
