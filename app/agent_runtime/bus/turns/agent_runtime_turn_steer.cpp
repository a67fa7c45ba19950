// The turn steer command: more input into the running turn as "turn/steer", or, while a media
// recovery compacts the thread, the same message queued as a follow-up ("thread/queue/add").
#include <chrono>
#include <utility>

#include "app/agent_runtime/infrastructure/bus_failure/local_image_reference_paths.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "app/agent_runtime/bus/turns/agent_runtime_turns.hpp"
#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"

namespace wayfern {
namespace {

// The runtime refused the steer because the running turn is the recovery's compaction.
bool refusedAsCompaction(const AgentRuntimeBusFailure& failure) {
  const auto* error = std::get_if<AgentRuntimeBusFailure::ServerError>(&failure.payload());
  if (!error || error->method != AgentRuntimeMethod::turnSteer || !error->data) return false;
  const auto* info = error->data->find("vadedErrorInfo");
  const auto* refusal = info ? info->find("activeTurnNotSteerable") : nullptr;
  const auto* kind = refusal ? refusal->findString("turnKind") : nullptr;
  return kind && *kind == "compact";
}

}  // namespace

boost::asio::awaitable<AgentRuntimeTurns::CommandResult> AgentRuntimeTurns::steer(
    ThreadID threadID, VadedJSONValue params, AgentSubmissionSourceSnapshot source,
    std::optional<std::string> bridgeRequestID, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  binding_.requireBusStrand();
  constexpr auto method = AgentRuntimeMethod::turnSteer;
  const auto submittedAt = std::chrono::system_clock::now();
  // Read once: a recovery that ends while the steer is out still lets its refusal be queued.
  const auto recovery = peers_.routes.route(threadID).mediaRecovery;
  auto counted = recovery ? beginIncomingRequest(threadID) : std::nullopt;
  auto finish = [&](CommandResult result) {
    endIncomingRequest(threadID, counted);
    return result;
  };
  const auto* expectedTurn = params.findString("expectedTurnId");
  if (recovery && recovery->compactTurnID && expectedTurn && *expectedTurn == recovery->compactTurnID->rawValue()) {
    co_return finish(co_await queueSteerAsFollowUp(std::move(params), std::move(source), std::move(bridgeRequestID),
                                                   threadID, responseChannelID, deadline));
  }

  if (auto modelService = co_await admitInput(threadID); !modelService) {
    co_return finish(std::unexpected(std::move(modelService.error())));
  }
  auto stamped = appendMessageSubmissionTime(std::move(params), method, submittedAt);
  if (!stamped) co_return finish(std::unexpected(std::move(stamped.error())));
  auto prepared = applyHostOwnedThread(*stamped, method, threadID);
  if (!prepared) co_return finish(std::unexpected(std::move(prepared.error())));

  // The images are authorised before the steer leaves, for the turn it is aimed at: once the
  // runtime has accepted the steer, refusing its images could no longer undo it.
  std::vector<std::string> imagePaths;
  std::optional<AgentTurnID> authorizedTurn;
  const auto authorizeFor = [&](const AgentTurnID& turn) {
    return imageReferenceAuthorizer_->authorizeTurnReferences(threadID, turn, imagePaths);
  };
  if (imageReferenceAuthorizer_) {
    auto paths = localImageReferencePaths(*prepared, method);
    if (!paths) co_return finish(std::unexpected(std::move(paths.error())));
    imagePaths = std::move(*paths);
    if (const auto running = peers_.routes.route(threadID).turn.activeTurnID) {
      if (!authorizeFor(*running)) {
        co_return finish(std::unexpected(
            AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::localImageAuthorizationFailed())));
      }
      authorizedTurn = running;
    }
  }

  auto result = co_await host_.sendOwnCommand(method, std::move(*prepared), responseChannelID, threadID, deadline,
                                              std::nullopt);
  if (!result) {
    if (!recovery || !refusedAsCompaction(result.error())) co_return finish(std::move(result));
    co_return finish(co_await queueSteerAsFollowUp(std::move(*stamped), std::move(source), std::move(bridgeRequestID),
                                                   threadID, responseChannelID, deadline));
  }
  const auto steered = peers_.routes.route(threadID).turn.activeTurnID;
  // The runtime took the steer: whatever goes wrong now, the request ran.
  if (!steered) co_return finish(std::unexpected(AgentRuntimeBusFailure::unexpectedRequestFailure(method, true)));
  if (imageReferenceAuthorizer_ && steered != authorizedTurn && !authorizeFor(*steered)) {
    co_return finish(std::unexpected(AgentRuntimeBusFailure::unexpectedRequestFailure(method, true)));
  }
  co_return finish(std::move(result));
}

boost::asio::awaitable<AgentRuntimeTurns::CommandResult> AgentRuntimeTurns::queueSteerAsFollowUp(
    VadedJSONValue steerParams, AgentSubmissionSourceSnapshot source, std::optional<std::string> bridgeRequestID,
    ThreadID threadID, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  const auto* clientUserMessageID = steerParams.findString("clientUserMessageId");
  const auto* input = steerParams.find("input");
  if (!clientUserMessageID || !input) {
    co_return std::unexpected(
        AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::turnSteer, AgentRuntimePayloadFailure::expectedObject()));
  }
  std::optional<AgentSubmissionProvenanceIntent> intent;
  const auto messageID = AgentSubmissionClientUserMessageID::make(*clientUserMessageID);
  if (bridgeRequestID && messageID) {
    intent = peers_.provenanceStore.recordIntent(
        {{threadID, *messageID}, *bridgeRequestID, AgentSubmissionAttemptKind::queueAdd, std::move(source)});
  }
  // Only the message travels: the steer's other keys, "expectedTurnId" first, do not apply to a queue.
  VadedJSONValue params(VadedJSONObject{{"clientUserMessageId", *clientUserMessageID}, {"input", *input}});
  auto adding = addQueued(std::move(threadID), std::move(params), responseChannelID, deadline, std::move(intent));
  co_return co_await std::move(adding);
}

}  // namespace wayfern
