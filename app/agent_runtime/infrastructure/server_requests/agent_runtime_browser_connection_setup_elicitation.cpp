#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "foundation/crypto/sha256.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

namespace {

using Elicitation = AgentRuntimeBrowserConnectionSetupElicitation;
using Target = AgentRuntimeBrowserConnectionSetupTarget;

constexpr std::string_view kBrowserServerName = "corvane_talvo_browser";
constexpr std::string_view kInteractionKind = "browser_setup";
constexpr std::int64_t kSchemaVersion = 2;
constexpr std::array<std::string_view, 2> kSourceBundleIdentifiers{"com.google.Chrome",
                                                                   "com.google.chrome.for.testing"};
constexpr std::array<std::string_view, 6> kExtensionStatuses{"unknown",         "missing",  "reinstall_required",
                                                             "update_required", "disabled", "installed"};

bool isLowercaseDigest(const std::string* text) {
  return text && foundation::isSha256Hex(*text);
}

bool isLowercaseUUID(const std::string* text) {
  if (!text) return false;
  const auto uuid = foundation::Uuid::parse(*text);
  return uuid && uuid->lowercaseText() == *text;
}

std::optional<Target> readTarget(const VadedJSONValue& meta) {
  const auto* scope = meta.findString("target_scope");
  if (!scope) return std::nullopt;
  if (*scope == "general") return Target{Target::General{}};
  if (*scope != "source_chrome") return std::nullopt;
  const auto* bundle = meta.findString("source_bundle_identifier");
  if (!bundle || std::ranges::find(kSourceBundleIdentifiers, *bundle) == kSourceBundleIdentifiers.end()) {
    return std::nullopt;
  }
  const auto* windowMember = meta.find("source_native_window_id");
  const std::int64_t* window = windowMember ? windowMember->ifInteger() : nullptr;
  if (!window || *window < 1 || *window > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return Target{Target::SourceChrome{*bundle, static_cast<std::uint32_t>(*window)}};
}

}  // namespace

std::expected<Elicitation, AgentRuntimeBrowserConnectionSetupElicitationFailure> Elicitation::read(
    const VadedRequestID& requestID, const VadedJSONValue& params, foundation::ContinuousClock::time_point receivedAt) {
  const auto invalid = std::unexpected(AgentRuntimeBrowserConnectionSetupElicitationFailure{
      AgentRuntimeBrowserConnectionSetupElicitationFailure::Case::invalidPayload, requestID});
  const auto* serverName = params.findString("serverName");
  const auto* mode = params.findString("mode");
  const auto* meta = params.find("_meta");
  if (!serverName || *serverName != kBrowserServerName || !mode || *mode != "form" || !meta || !meta->ifObject()) {
    return invalid;
  }
  const auto* kind = meta->findString("corvane_talvo_interaction_kind");
  const auto* versionMember = meta->find("schema_version");
  const std::int64_t* version = versionMember ? versionMember->ifInteger() : nullptr;
  if (!kind || *kind != kInteractionKind || !version || *version != kSchemaVersion) return invalid;

  const auto* setupID = meta->findString("setup_id");
  const auto* operationDigest = meta->findString("operation_digest");
  const auto* inventoryDigest = meta->findString("connection_inventory_digest");
  if (!isLowercaseUUID(setupID) || !isLowercaseDigest(operationDigest) || !isLowercaseDigest(inventoryDigest)) {
    return invalid;
  }
  auto target = readTarget(*meta);
  if (!target) return invalid;
  const auto* turnText = params.findString("turnId");
  if (!turnText) return invalid;
  auto turnID = AgentTurnID::initValidatingAppServerValue(*turnText);
  if (!turnID) return invalid;

  const auto* installation = meta->find("extension_installation");
  const auto* status = installation ? installation->findString("status") : nullptr;
  if (!status || std::ranges::find(kExtensionStatuses, *status) == kExtensionStatuses.end()) return invalid;

  bool userInteraction = true;
  if (const auto* member = meta->find("user_interaction")) {
    if (!member->ifBool()) return invalid;
    userInteraction = *member->ifBool();
  }
  const bool extensionPresent = *status == "installed" || *status == "disabled";
  const bool automaticConnectionEligible = !userInteraction || (target->ifSourceChrome() && extensionPresent);
  std::optional<foundation::ContinuousClock::time_point> replyDeadline;
  if (!userInteraction) replyDeadline = receivedAt + kUnattendedReplyWindow;

  return Elicitation{*setupID,
                     *operationDigest,
                     *inventoryDigest,
                     std::move(*target),
                     std::move(*turnID),
                     replyDeadline,
                     userInteraction,
                     automaticConnectionEligible,
                     *status == "disabled"};
}

}  // namespace wayfern
