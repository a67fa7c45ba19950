#pragma once
// The workspace directory of a new conversation: known from the start (the home window's
// conversations), or made on first use under the target application's folder of the agent
// workspaces root (companion conversations). A failed making is tried again by the next call. A
// conversation that goes without a thread takes the folder made for it along, when nothing was put in it.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/shared_values/agent_workspace_id.hpp"
#include "app/conversation/history_catalog/agent_workspace_provisioner.hpp"
#include "app/conversation/first_message/workspace/in_flight_calls.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

struct ConversationWorkspacePreparationFailure {
  AgentWorkspaceProvisionerFailure provisioning;
  friend bool operator==(const ConversationWorkspacePreparationFailure&,
                         const ConversationWorkspacePreparationFailure&) = default;
};

class ConversationWorkspacePreparation final : public foundation::Actor {
 public:
  using Result = std::expected<std::filesystem::path, ConversationWorkspacePreparationFailure>;

  struct Pending {
    std::shared_ptr<const AgentWorkspaceProvisioner> provisioner;
    std::string bundleIdentifier;
    AgentWorkspaceID workspaceID;
  };

  // Ready from the start; never touches the file system.
  static std::shared_ptr<ConversationWorkspacePreparation> ready(const boost::asio::any_io_executor& executor,
                                                                 std::filesystem::path workspace);
  // Made on first use by `pending.provisioner`, on `blocking` (which outlives the preparation).
  static std::shared_ptr<ConversationWorkspacePreparation> pending(const boost::asio::any_io_executor& executor,
                                                                   Pending pending, foundation::BlockingExecutor& blocking);

  // The workspace directory; the same on every call once made.
  boost::asio::awaitable<Result> prepare();
  // For a conversation that goes without a thread: removes the folder made here when it is empty, also
  // one a making under way creates (it waits for that). A workspace given from the start, or not made,
  // is left alone (`absent`).
  boost::asio::awaitable<AgentWorkspaceRemoval> removeUnusedWorkspace();

 private:
  using State = std::variant<Pending, std::filesystem::path>;
  ConversationWorkspacePreparation(const boost::asio::any_io_executor& executor, State state,
                                   foundation::BlockingExecutor* blocking)
      : Actor(executor), state_(std::move(state)), blocking_(blocking) {}

  State state_;
  std::optional<Pending> made_;  // what made the directory here, once made
  InFlightCalls provisionings_;
  foundation::BlockingExecutor* const blocking_;
};

}  // namespace wayfern
