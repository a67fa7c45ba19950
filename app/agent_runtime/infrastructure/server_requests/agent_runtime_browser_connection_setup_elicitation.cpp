#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>

#include "foundation/crypto/sha256.hpp"
#include "foundation/text/hex_digit.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

namespace {

using Elicitation = AgentRuntimeBrowserConnectionSetupElicitation;
using Target = AgentRuntimeBrowserConnectionSetupTarget;

constexpr std::string_view kSetupBrowserServerName = "corvane_talvo_browser";
constexpr std::string_view kSetupInteractionKind = "browser_setup";
constexpr std::int64_t kSetupSchemaVersion = 2;
constexpr std::size_t kSetupMessageByteLimit = 2048;
constexpr std::size_t kSetupInstallationFieldByteLimit = 4096;
constexpr std::string_view kSetupOptionalMetaKey = "user_interaction";
constexpr std::array<std::string_view, 2> kSetupSourceBundleIdentifiers{"com.google.Chrome",
                                                                        "com.google.chrome.for.testing"};
constexpr std::array<std::string_view, 6> kSetupExtensionStatuses{"unknown",         "missing",  "reinstall_required",
                                                                  "update_required", "disabled", "installed"};

// The object's member names, apart from `ignored`, are exactly `names`.
bool hasExactSetupKeys(const VadedJSONObject& object, std::initializer_list<std::string_view> names,
                       std::string_view ignored = {}) {
  std::size_t counted = 0;
  for (const auto& [name, value] : object) {
    if (!ignored.empty() && name == ignored) continue;
    if (std::ranges::find(names, std::string_view(name)) == names.end()) return false;
    ++counted;
  }
  return counted == names.size();
}

bool isExactText(const VadedJSONValue* value, std::string_view expected) {
  return value != nullptr && value->ifString() != nullptr && *value->ifString() == expected;
}

// The only schema the setup form may ask for: one required boolean, "preparationCompleted".
const VadedJSONValue& preparationSchema() {
  static const VadedJSONValue schema(VadedJSONObject{
      {"type", "object"},
      {"properties", VadedJSONObject{{"preparationCompleted", VadedJSONObject{{"type", "boolean"}}}}},
      {"required", VadedJSONArray{VadedJSONValue("preparationCompleted")}}});
  return schema;
}

bool isLowercaseSetupUUID(const std::string* text) {
  if (!text) return false;
  const auto uuid = foundation::Uuid::parse(*text);
  return uuid && uuid->lowercaseText() == *text;
}

bool isValidExtensionInstallation(const VadedJSONValue* installation) {
  if (!installation || !installation->ifObject()) return false;
  const auto& object = *installation->ifObject();
  if (!hasExactSetupKeys(object, {"status", "profile", "version", "reason"})) return false;
  for (const auto& [name, value] : object) {
    if (!value.ifString() || value.ifString()->size() > kSetupInstallationFieldByteLimit) return false;
  }
  return std::ranges::find(kSetupExtensionStatuses, *installation->findString("status")) !=
         kSetupExtensionStatuses.end();
}

std::optional<Target> readSetupTarget(const VadedJSONObject& meta, const std::string& scope) {
  if (scope == "general") {
    if (!hasExactSetupKeys(meta,
                           {"corvane_talvo_interaction_kind", "schema_version", "setup_id", "operation_digest",
                            "connection_inventory_digest", "target_scope", "extension_installation"},
                           kSetupOptionalMetaKey)) {
      return std::nullopt;
    }
    return Target{Target::General{}};
  }
  if (scope != "source_chrome") return std::nullopt;
  if (!hasExactSetupKeys(meta,
                         {"corvane_talvo_interaction_kind", "schema_version", "setup_id", "operation_digest",
                          "connection_inventory_digest", "target_scope", "extension_installation",
                          "source_bundle_identifier", "source_native_window_id"},
                         kSetupOptionalMetaKey)) {
    return std::nullopt;
  }
  const auto* bundle = foundation::findString(meta, "source_bundle_identifier");
  if (!bundle || std::ranges::find(kSetupSourceBundleIdentifiers, *bundle) == kSetupSourceBundleIdentifiers.end()) {
    return std::nullopt;
  }
  const auto* windowMember = foundation::findMember(meta, "source_native_window_id");
  const std::int64_t* window = windowMember ? windowMember->ifInteger() : nullptr;
  if (!window || *window < 1 || *window > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return Target{Target::SourceChrome{*bundle, static_cast<std::uint32_t>(*window)}};
}

}  // namespace

bool hasNonLowercaseHexCharacter(std::string_view text) {
  return !std::ranges::all_of(text, [](char byte) { return foundation::text::isLowercaseHexDigit(static_cast<unsigned char>(byte)); });
}

std::optional<foundation::ContinuousClock::time_point> Elicitation::replyDeadlineFor(
    bool userInteraction, foundation::ContinuousClock::time_point receivedAt) {
  if (userInteraction) return std::nullopt;
  return receivedAt + kUnattendedReplyWindow;
}

std::expected<Elicitation, AgentRuntimeBrowserConnectionSetupElicitationFailure> Elicitation::read(
    const VadedRequestID& requestID, const std::optional<VadedJSONValue>& params, const ThreadID& threadID,
    const AgentTurnID& turnID, foundation::ContinuousClock::time_point receivedAt,
    foundation::ContinuousClock::time_point now) {
  using Failure = AgentRuntimeBrowserConnectionSetupElicitationFailure;
  const auto invalid = std::unexpected(Failure{Failure::Case::invalidPayload, requestID});
  const VadedJSONObject* object = params ? params->ifObject() : nullptr;
  if (!object || !hasExactSetupKeys(*object, {"serverName", "mode", "message", "requestedSchema", "_meta", "threadId",
                                              "turnId"})) {
    return invalid;
  }
  if (!isExactText(params->find("threadId"), threadID.rawValue()) ||
      !isExactText(params->find("turnId"), turnID.rawValue()) ||
      !isExactText(params->find("serverName"), kSetupBrowserServerName) || !isExactText(params->find("mode"), "form")) {
    return invalid;
  }
  const auto* message = params->findString("message");
  if (!message || message->empty() || message->size() > kSetupMessageByteLimit) return invalid;
  if (*params->find("requestedSchema") != preparationSchema()) return invalid;
  const auto* metaValue = params->find("_meta");
  if (!metaValue->ifObject()) return invalid;
  const auto& meta = *metaValue->ifObject();
  if (!isValidExtensionInstallation(foundation::findMember(meta, "extension_installation"))) return invalid;
  if (!isExactText(foundation::findMember(meta, "corvane_talvo_interaction_kind"), kSetupInteractionKind)) {
    return invalid;
  }
  const auto* version = foundation::findMember(meta, "schema_version");
  if (!version || !version->ifInteger() || *version->ifInteger() != kSetupSchemaVersion) return invalid;
  const auto* setupID = foundation::findString(meta, "setup_id");
  const auto* operationDigest = foundation::findString(meta, "operation_digest");
  const auto* inventoryDigest = foundation::findString(meta, "connection_inventory_digest");
  if (!isLowercaseSetupUUID(setupID) || !operationDigest || !foundation::isSha256Hex(*operationDigest) ||
      !inventoryDigest || !foundation::isSha256Hex(*inventoryDigest)) {
    return invalid;
  }
  const auto* scope = foundation::findString(meta, "target_scope");
  if (!scope) return invalid;
  bool userInteraction = true;
  if (const auto* member = foundation::findMember(meta, kSetupOptionalMetaKey)) {
    if (!member->ifBool()) return invalid;
    userInteraction = *member->ifBool();
  }
  const auto replyDeadline = replyDeadlineFor(userInteraction, receivedAt);
  if (replyDeadline && now >= *replyDeadline) {
    return std::unexpected(Failure{Failure::Case::replyDeadlineExceeded, requestID});
  }
  auto target = readSetupTarget(meta, *scope);
  if (!target) return invalid;

  const auto& status = *foundation::findMember(meta, "extension_installation")->findString("status");
  const bool extensionPresent = status == "installed" || status == "disabled";
  const bool automaticConnectionEligible = !userInteraction || (target->ifSourceChrome() && extensionPresent);
  return Elicitation{*setupID,       *operationDigest,   *inventoryDigest,
                     std::move(*target), turnID,         replyDeadline,
                     userInteraction, automaticConnectionEligible, status == "disabled"};
}

}  // namespace wayfern
