#include "app/conversation/first_message/workspace/conversation_workspace_preparation.hpp"

#include <utility>

namespace wayfern {

std::shared_ptr<ConversationWorkspacePreparation> ConversationWorkspacePreparation::ready(
    const boost::asio::any_io_executor& executor, std::filesystem::path workspace) {
  return std::shared_ptr<ConversationWorkspacePreparation>(
      new ConversationWorkspacePreparation(executor, std::move(workspace), nullptr));
}

std::shared_ptr<ConversationWorkspacePreparation> ConversationWorkspacePreparation::pending(
    const boost::asio::any_io_executor& executor, Pending pending, foundation::BlockingExecutor& blocking) {
  return std::shared_ptr<ConversationWorkspacePreparation>(
      new ConversationWorkspacePreparation(executor, std::move(pending), &blocking));
}

boost::asio::awaitable<ConversationWorkspacePreparation::Result> ConversationWorkspacePreparation::prepare() {
  return onStrand([this]() -> boost::asio::awaitable<Result> {
    if (const auto* workspace = std::get_if<std::filesystem::path>(&state_)) co_return *workspace;
    // A second call while this one waits provisions the same directory again; both get the same path.
    auto provision = [pending = std::get<Pending>(state_)] {
      return pending.provisioner->provisionWorkspace(pending.bundleIdentifier, pending.workspaceID);
    };
    const InFlightCalls::Scope making(provisionings_);
    auto provisioned = co_await blocking_->run(std::move(provision));
    if (!provisioned) co_return std::unexpected(ConversationWorkspacePreparationFailure{provisioned.error()});
    if (std::holds_alternative<Pending>(state_)) made_ = std::get<Pending>(state_);
    state_ = *provisioned;
    co_return *provisioned;
  });
}

boost::asio::awaitable<AgentWorkspaceRemoval> ConversationWorkspacePreparation::removeUnusedWorkspace() {
  return onStrand([this]() -> boost::asio::awaitable<AgentWorkspaceRemoval> {
    // A making under way may still create the folder after this call looked: it goes too, once made.
    co_await provisionings_.idle();
    if (!made_) co_return AgentWorkspaceRemoval{AgentWorkspaceRemoval::Outcome::absent};
    // Named, as in prepare(): g++ 12 destroys a lambda temporary of a co_await expression twice.
    auto remove = [made = *made_] { return made.provisioner->removeEmptyWorkspace(made.bundleIdentifier, made.workspaceID); };
    co_return co_await blocking_->run(std::move(remove));
  });
}

}  // namespace wayfern
