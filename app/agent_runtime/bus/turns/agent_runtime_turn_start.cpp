// The turn start command: one user message sent to an existing thread as "turn/start", with the
// bookkeeping the rest of the bus relies on around it.
#include <chrono>
#include <utility>

#include "app/agent_runtime/infrastructure/bus_failure/local_image_reference_paths.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "app/agent_runtime/bus/turns/agent_runtime_turns.hpp"
#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_context.hpp"
#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeTurns::CommandResult> AgentRuntimeTurns::start(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeSourceWindowArgument sourceWindow,
    std::optional<AgentSubmissionProvenanceIntent> provenanceIntent, AgentRuntimeDeliveryChannelID responseChannelID,
    Deadline deadline) {
  binding_.requireBusStrand();
  constexpr auto method = AgentRuntimeMethod::turnStart;
  // The message's submission time is the command's start, before any wait.
  const auto submittedAt = std::chrono::system_clock::now();
  auto counted = beginIncomingRequest(threadID);
  auto fail = [&](AgentRuntimeBusFailure failure) -> CommandResult {
    endIncomingRequest(threadID, counted);
    return std::unexpected(std::move(failure));
  };
  if (auto waited = co_await peers_.mediaRecovery.waitForCommands(threadID, method, deadline); !waited) {
    co_return fail(std::move(waited.error()));
  }
  auto modelService = co_await admitInput(threadID);
  if (!modelService) co_return fail(std::move(modelService.error()));
  auto prepared = appendMessageSubmissionTime(std::move(params), method, submittedAt);
  if (prepared) prepared = applyHostOwnedThread(std::move(*prepared), method, threadID);
  if (prepared) prepared = appendSourceWindowContext(std::move(*prepared), sourceWindow, applicationDescriptions_);
  if (!prepared) co_return fail(std::move(prepared.error()));
  if (auto reserved = reservePendingStart(threadID); !reserved) co_return fail(std::move(reserved.error()));
  // A media recovery gives way to the request until it is answered; without one it stops counting
  // before it is sent.
  if (!peers_.routes.route(threadID).mediaRecovery) endIncomingRequest(threadID, counted);
  peers_.telemetry.notePendingTurn(threadID, *prepared, *modelService, provenanceIntent);

  if (imageReferenceAuthorizer_) {
    auto paths = localImageReferencePaths(*prepared, method);
    std::expected<void, AgentRuntimeBusFailure> staged;
    if (!paths) {
      staged = std::unexpected(std::move(paths.error()));
    } else if (!imageReferenceAuthorizer_->stagePendingReferences(threadID, *paths)) {
      staged = std::unexpected(
          AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::localImageAuthorizationFailed()));
    }
    if (!staged) {
      withdrawStart(threadID);
      co_return fail(std::move(staged.error()));
    }
  }

  auto result = co_await host_.sendOwnCommand(method, std::move(*prepared), responseChannelID, threadID, deadline,
                                              std::move(provenanceIntent));
  // A turn that may have started keeps what was set up for it, except the thread's one pending turn
  // start: a start whose answer did not come by its deadline must not keep every later message out.
  if (!result && !result.error().requestMayHaveExecuted()) {
    withdrawStart(threadID);
  } else if (!result && result.error().kind() == AgentRuntimeBusFailure::Case::deadlineExceeded) {
    releasePendingStart(threadID);
  }
  endIncomingRequest(threadID, counted);
  co_return result;
}

}  // namespace wayfern
