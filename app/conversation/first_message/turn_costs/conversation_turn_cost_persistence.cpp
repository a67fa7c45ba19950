#include "app/conversation/first_message/turn_costs/conversation_turn_cost_persistence.hpp"

#include <string>
#include <utility>

#include "foundation/json/json_coding.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

foundation::Json failedTurnCostReport(std::string_view code) {
  return foundation::JsonObject{{"status", "failed"}, {"failureCode", std::string(code)}};
}

std::string_view compositionFailureCode(ConversationTurnCostSnapshotCompositionFailure failure) {
  return failure == ConversationTurnCostSnapshotCompositionFailure::disabled ? "disabled" : "locationUnavailable";
}

boost::asio::awaitable<foundation::Json> turnCostReport(const ThreadID& threadID,
                                                        const ConversationTurnCostSnapshotAccess& access) {
  if (const auto* reason = access.unavailableReason()) co_return failedTurnCostReport(compositionFailureCode(*reason));
  auto snapshots = co_await (*access.store())->snapshotsForThread(threadID);
  if (!snapshots) co_return failedTurnCostReport(snapshots.error().code());
  // Through text and back, as the page's runtime values are read.
  auto text = foundation::writeJson(foundation::toJSON(*snapshots));
  auto value = text ? foundation::readJson(*text) : std::unexpected(foundation::JsonReadError::invalidSyntax);
  if (!value) co_return failedTurnCostReport(ConversationTurnCostSnapshotStoreFailure::PayloadEncodingFailed::kCode);
  co_return foundation::JsonObject{{"status", "ready"}, {"snapshots", std::move(*value)}};
}

}  // namespace

boost::asio::awaitable<std::expected<foundation::Json, ConversationWebItemFailure>> commitTurnCostSnapshot(
    std::optional<ThreadID> threadID, foundation::Json params, ConversationTurnCostSnapshotAccess access) {
  using Failure = ConversationWebItemFailure;
  if (!threadID) co_return std::unexpected(Failure::threadRequired());
  auto commit = foundation::decodeJSON<ConversationTurnCostSnapshotCommit>(params);
  if (!commit) co_return std::unexpected(Failure::invalidTurnCostSnapshot());
  if (const auto* reason = access.unavailableReason()) co_return std::unexpected(Failure::turnCostSnapshotsUnavailable(*reason));
  ConversationTurnCostSnapshot snapshot{std::move(*threadID), std::move(commit->turnID), std::move(commit->presentation)};
  auto stored = co_await (*access.store())->commitSnapshot(std::move(snapshot));
  if (!stored) co_return std::unexpected(Failure::turnCostSnapshotStore(std::move(stored.error())));
  co_return foundation::Json(foundation::JsonObject{{"persisted", true}});
}

boost::asio::awaitable<foundation::Json> annotateTurnCostPersistence(foundation::Json value, ThreadID threadID,
                                                                     ConversationTurnCostSnapshotAccess access) {
  if (!value.ifObject()) co_return value;
  auto report = co_await turnCostReport(threadID, access);
  (*value.ifObject())[std::string(kTurnCostPersistenceMember)] = std::move(report);
  co_return value;
}

}  // namespace wayfern
