#include "browser_provider/transport/broker_client/browser_connection_values.hpp"

#include <cmath>
#include <limits>

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr std::size_t kSubscriptionIDMaximumBytes = 1024;
constexpr std::string_view kSnapshotOperation = "debugger.flatSessions.snapshot";
constexpr std::string_view kEventWaitOperation = "debugger.event.wait";

}  // namespace

BrowserProgramFailure brokerOperationResultInvalid(std::string_view operation) {
  return BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), "connection-broker-result-invalid");
}

std::expected<std::string, BrowserProgramFailure> decodeBrokerSubscriptionID(const Json& result,
                                                                             std::string_view operation) {
  const std::string* id = result.ifString();
  if (const JsonObject* object = result.ifObject()) id = foundation::findString(*object, "subscriptionId");
  if (id == nullptr || id->empty() || id->size() > kSubscriptionIDMaximumBytes) {
    return std::unexpected(brokerOperationResultInvalid(operation));
  }
  return *id;
}

std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> decodeFlatSessionsSnapshot(const Json& result) {
  const auto invalid = [] { return std::unexpected(brokerOperationResultInvalid(kSnapshotOperation)); };
  const JsonObject* object = result.ifObject();
  const std::string* attachment = object != nullptr ? foundation::findString(*object, "attachmentId") : nullptr;
  const Json* children = object != nullptr ? foundation::findMember(*object, "children") : nullptr;
  if (attachment == nullptr || attachment->empty() || children == nullptr || children->ifArray() == nullptr) {
    return invalid();
  }
  DebuggerFlatSessionSnapshot snapshot{*attachment, {}};
  for (const Json& element : *children->ifArray()) {
    const JsonObject* child = element.ifObject();
    if (child == nullptr) return invalid();
    auto session = decodeDebuggerSourceSessionID(foundation::findMember(*child, "sessionId"), kSnapshotOperation);
    if (!session) return std::unexpected(std::move(session.error()));
    auto target = decodeDebuggerSourceSessionID(foundation::findMember(*child, "targetId"), kSnapshotOperation);
    if (!target) return std::unexpected(std::move(target.error()));
    auto parent = decodeDebuggerSourceSessionID(foundation::findMember(*child, "parentSessionId"), kSnapshotOperation);
    if (!parent) return std::unexpected(std::move(parent.error()));
    if (!*session || !*target) return invalid();
    snapshot.children.push_back({std::move(**session), std::move(*parent), std::move(**target)});
  }
  return snapshot;
}

std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, BrowserProgramFailure> decodeDebuggerLifecycleEvent(
    const Json& result) {
  if (result.isNull()) return std::nullopt;
  const auto invalid = [] { return std::unexpected(brokerOperationResultInvalid(kEventWaitOperation)); };
  const JsonObject* object = result.ifObject();
  if (object == nullptr) return invalid();
  const std::string* method = foundation::findString(*object, "method");
  const Json* parameters = foundation::findMember(*object, "parameters");
  const Json* hasChild = foundation::findMember(*object, "hasChildSession");
  if (method == nullptr || parameters == nullptr || parameters->ifObject() == nullptr || hasChild == nullptr ||
      hasChild->ifBool() == nullptr) {
    return invalid();
  }
  auto source = decodeDebuggerSourceSessionID(foundation::findMember(*object, "sourceSessionId"), kEventWaitOperation);
  if (!source) return std::unexpected(std::move(source.error()));
  if (*source && !*hasChild->ifBool()) return invalid();
  return CorvaneZurireviDebuggerLifecycleEvent{*method, *parameters->ifObject(), *hasChild->ifBool(), std::move(*source)};
}

std::expected<std::optional<CorvaneZurireviDownloadEvent>, BrowserProgramFailure> decodeDownloadEvent(
    const Json& result, std::string_view operation) {
  if (result.isNull()) return std::nullopt;
  const JsonObject* object = result.ifObject();
  const std::string* name = object != nullptr ? foundation::findString(*object, "name") : nullptr;
  const auto eventName = name != nullptr ? downloadEventNameFrom(*name) : std::nullopt;
  const Json* payload = object != nullptr ? foundation::findMember(*object, "payload") : nullptr;
  if (!eventName || payload == nullptr) return std::unexpected(brokerOperationResultInvalid(operation));
  return CorvaneZurireviDownloadEvent{*eventName, *payload};
}

}  // namespace browser_provider
