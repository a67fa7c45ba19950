#pragma once
// The page's "gitChanges" command of one conversation web item: "prepare" finds the turn in the
// runtime's history, keeps the changes of the paths the page selected and has them grouped by
// repository and prepared; "apply" undoes or re-applies one prepared group by the token the page
// showed. Every outcome is an answer for the page, failures included. The web item makes one of these
// for its life: the groups registered by a prepare stay for a later apply.
//
// Runs on the web item's main context; the runtime requests go through the bus.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/conversation/git_changes/git/macos_conversation_git_change_groups.hpp"
#include "app/conversation/git_changes/records/conversation_git_change_failure.hpp"
#include "app/conversation/git_changes/records/conversation_git_change_records.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// What the command needs of its web item, taken when the command starts.
struct ConversationGitChangesItemState {
  std::optional<ThreadID> threadID;
  std::shared_ptr<AgentRuntimeBus> bus;               // absent: the runtime is unavailable
  std::optional<AgentRuntimeDeliveryChannelID> channelID;  // the item's open delivery channel
  // The conversation's workspace folder (an absolute path), resolved before `deadline`.
  std::function<boost::asio::awaitable<std::expected<std::string, ConversationGitChangeError>>(
      AgentRuntimeBusDeadline deadline)>
      resolveWorkspace;
  // Whether the web item still exists, shows the command's document generation and has committed its
  // document. Holds the item weakly.
  std::function<bool()> documentStillCurrent;
};

class ConversationWebItemGitChanges {
 public:
  static constexpr std::chrono::seconds commandDeadline{120};
  static constexpr std::size_t largestSelectedPathCount = 256;
  static constexpr std::size_t largestSelectedPathLength = 8'192;

  // `privateTemporaryRoot` holds the git work folders; `gitProgram` is the system's git outside tests.
  ConversationWebItemGitChanges(foundation::Clock& clock, foundation::BlockingExecutor& blocking,
                                std::filesystem::path privateTemporaryRoot,
                                std::filesystem::path gitProgram = std::filesystem::path(
                                    MacOSConversationGitProcess::systemGitPath));

  // The command's answer: {"status": "groups"|"ready"|"unavailable", ...}.
  boost::asio::awaitable<foundation::Json> handleGitChangesCommand(foundation::Json params,
                                                                   ConversationGitChangesItemState state);

  const std::shared_ptr<MacOSConversationGitChangeGroups>& gitChanges() const { return gitChanges_; }

  // One element of "paths" as a standardised absolute path.
  static std::expected<std::string, ConversationGitChangeError> gitChangeSelectedPath(const foundation::Json& element);
  // Whether the change's path is selected; invalidRequest when its move destination disagrees.
  static std::expected<bool, ConversationGitChangeError> isSelectedFileChange(const ConversationRuntimeFileChange& change,
                                                                              const std::set<std::string>& selection,
                                                                              const std::string& workspace);
  static std::expected<std::vector<ConversationRuntimeFileChange>, ConversationGitChangeError> selectedFileChanges(
      const std::vector<ConversationRuntimeFileChange>& changes, const std::set<std::string>& selection,
      const std::string& workspace);

 private:
  boost::asio::awaitable<std::expected<foundation::Json, ConversationGitChangeError>> answer(
      foundation::Json params, ConversationGitChangesItemState state);

  foundation::Clock& clock_;
  std::shared_ptr<MacOSConversationGitChangeGroups> gitChanges_;
};

}  // namespace wayfern
