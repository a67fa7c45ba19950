// What the turns keep around a user's turn request: the count of turn requests on their way to the
// runtime, the one pending turn start per thread and the pending turn's telemetry attributes.
#include "app/agent_runtime/bus/turns/agent_runtime_turns.hpp"

#include <utility>

namespace wayfern {

AgentRuntimeTurns::AgentRuntimeTurns(AgentRuntimeBusStrandBinding binding, AgentRuntimeTurnHost& host, Peers peers,
                                     std::shared_ptr<ImageGenerationReferenceAuthorizing> imageReferenceAuthorizer,
                                     std::optional<ComputerVisionServiceSelection> visionServiceSelection,
                                     std::optional<AgentApplicationDescriptionCatalog> applicationDescriptions)
    : binding_(std::move(binding)),
      host_(host),
      peers_(peers),
      imageReferenceAuthorizer_(std::move(imageReferenceAuthorizer)),
      visionServiceSelection_(std::move(visionServiceSelection)),
      applicationDescriptions_(std::move(applicationDescriptions)) {}

std::optional<AgentRuntimeGeneration> AgentRuntimeTurns::beginIncomingRequest(const ThreadID& threadID) {
  const auto generation = host_.runningGeneration();
  if (!generation) return std::nullopt;
  auto route = peers_.routes.route(threadID);
  ++route.turn.incomingTurnRequests;
  peers_.routes.commit(std::move(route));
  return generation;
}

void AgentRuntimeTurns::endIncomingRequest(const ThreadID& threadID,
                                           std::optional<AgentRuntimeGeneration>& generation) {
  const auto counted = std::exchange(generation, std::nullopt);
  // A generation switch set the count back to 0 already.
  if (!counted || counted != host_.runningGeneration() || !peers_.routes.contains(threadID)) return;
  auto route = peers_.routes.route(threadID);
  if (route.turn.incomingTurnRequests == 0) return;
  --route.turn.incomingTurnRequests;
  peers_.routes.commit(std::move(route));
  // The request may have been the thread's last use.
  host_.unsubscribeThreadIfUnusedNow(threadID);
}

std::expected<void, AgentRuntimeBusFailure> AgentRuntimeTurns::reservePendingStart(const ThreadID& threadID) {
  auto route = peers_.routes.route(threadID);
  if (route.turn.pendingTurnContext) return std::unexpected(AgentRuntimeBusFailure::turnStartAlreadyPending(threadID));
  route.turn.pendingTurnContext = AgentRuntimePendingTurnContext{visionServiceSelection_};
  peers_.routes.commit(std::move(route));
  return {};
}

void AgentRuntimeTurns::withdrawStart(const ThreadID& threadID) {
  if (imageReferenceAuthorizer_) imageReferenceAuthorizer_->discardPendingReferences(threadID);
  releasePendingStart(threadID);
  peers_.telemetry.withdrawPendingTurn(threadID);
}

void AgentRuntimeTurns::releasePendingStart(const ThreadID& threadID) {
  if (!peers_.routes.contains(threadID)) return;
  auto route = peers_.routes.route(threadID);
  route.turn.pendingTurnContext.reset();
  peers_.routes.commit(std::move(route));
  host_.unsubscribeThreadIfUnusedNow(threadID);
}

boost::asio::awaitable<std::expected<std::string, AgentRuntimeBusFailure>> AgentRuntimeTurns::admitInput(
    ThreadID threadID) {
  if (auto credential = co_await peers_.credentials.ensureSynchronized(); !credential) {
    co_return std::unexpected(std::move(credential.error()));
  }
  // A thread whose turns ran on both services takes no more input, queued or not.
  co_return co_await peers_.modelServices.forTurn(threadID);
}

void AgentRuntimeTurns::revokeImageReferences() {
  binding_.requireBusStrand();
  if (imageReferenceAuthorizer_) imageReferenceAuthorizer_->revokeAll();
}

}  // namespace wayfern
