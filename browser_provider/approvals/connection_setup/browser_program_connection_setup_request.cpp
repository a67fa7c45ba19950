#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"

#include <algorithm>

#include "browser_provider/approvals/elicitation_answer/browser_elicitation_answer.hpp"
#include "browser_provider/targeting/turn_source/browser_companion_turn_source.hpp"

namespace browser_provider {

namespace {

using Outcome = BrowserProgramConnectionSetupOutcome;

constexpr std::string_view kGuidanceMessage = "需要在目标 Chrome 个人资料中完成 Corvane Zurirevi 安装、更新或启用。";
constexpr std::string_view kAutomaticMessage = "自动准备 Chrome 连接；未完成时将诊断证据返回 Agent。";
constexpr std::string_view kSetupFailureKey = "corvane_talvo_setup_failure";
constexpr std::string_view kSetupDetailsKey = "corvane_talvo_setup_details";

std::unexpected<BrowserProgramFailure> responseInvalid(std::string_view evidence) {
  return std::unexpected(BrowserProgramFailure::browserSetupResponseInvalid(std::string(evidence), std::nullopt, std::nullopt));
}

// A decline says why the setup failed in its metadata, or is a plain decline.
std::expected<Outcome, BrowserProgramFailure> declineOutcome(const foundation::Json* meta) {
  const auto* members = meta ? meta->ifObject() : nullptr;
  if (!members || !members->contains(kSetupFailureKey)) return Outcome{Outcome::Declined{}};
  const bool onlyKnownKeys = std::ranges::all_of(
      *members, [](const auto& member) { return member.first == kSetupFailureKey || member.first == kSetupDetailsKey; });
  const auto* code = meta->findString(kSetupFailureKey);
  const auto* detailsMember = meta->find(kSetupDetailsKey);
  const auto* details = detailsMember ? detailsMember->ifString() : nullptr;
  if (!onlyKnownKeys || !code || code->empty() ||
      code->size() > BrowserProgramConnectionSetupRequest::kMaximumFailureCodeBytes || containsNonCodeCharacter(*code) ||
      (detailsMember && (!details || details->size() > BrowserProgramConnectionSetupRequest::kMaximumFailureDetailsBytes))) {
    return responseInvalid("setup-failure-metadata-invalid");
  }
  return Outcome{Outcome::DeclinedWithFailure{*code, details ? std::optional<std::string>(*details) : std::nullopt}};
}

}  // namespace

bool containsNonCodeCharacter(std::string_view text) {
  return !std::ranges::all_of(text, [](char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_';
  });
}

BrowserProgramJSONValue BrowserProgramConnectionSetupRequest::elicitationParams() const {
  foundation::JsonObject meta{{"extension_installation", installation.jsonValue()},
                              {"user_interaction", userInteraction},
                              {"corvane_talvo_interaction_kind", "browser_setup"},
                              {"schema_version", 2},
                              {"setup_id", setupID},
                              {"operation_digest", operationDigest},
                              {"connection_inventory_digest", connectionInventoryDigest},
                              {"target_scope", wireForm(targetScope)}};
  if (source) {
    meta.emplace("source_bundle_identifier", source->bundleIdentifier);
    meta.emplace("source_native_window_id", static_cast<std::uint64_t>(source->nativeWindowID));
  }
  const foundation::Json schema = foundation::JsonObject{
      {"type", "object"},
      {"properties", foundation::JsonObject{{"preparationCompleted", foundation::JsonObject{{"type", "boolean"}}}}},
      {"required", foundation::JsonArray{"preparationCompleted"}}};
  return foundation::JsonObject{{"mode", "form"},
                                {"message", userInteraction ? kGuidanceMessage : kAutomaticMessage},
                                {"requestedSchema", schema},
                                {"_meta", std::move(meta)}};
}

std::expected<Outcome, BrowserProgramFailure> BrowserProgramConnectionSetupRequest::decodeElicitationResult(
    const BrowserProgramJSONValue& result) const {
  const auto answer = readElicitationAnswer(result);
  if (!answer) return responseInvalid(answer.error());
  switch (answer->action) {
    case BrowserElicitationAnswer::Action::accept: {
      const auto* completed = answer->content ? answer->content->find("preparationCompleted") : nullptr;
      const auto* flag = completed ? completed->ifBool() : nullptr;
      if (!hasExactlyMembers(answer->content, {"preparationCompleted"}) || !flag || !*flag) {
        return responseInvalid(kElicitationAcceptedContentInvalid);
      }
      return Outcome{Outcome::Completed{}};
    }
    case BrowserElicitationAnswer::Action::cancel:
      return Outcome{Outcome::Cancelled{}};
    case BrowserElicitationAnswer::Action::decline:
      break;
  }
  return declineOutcome(answer->meta);
}

bool BrowserProgramConnectionSetupRequest::matches(const BrowserTurnSourceContextResolution& resolution,
                                                   std::string_view runtimeGeneration, std::string_view threadID,
                                                   std::string_view turnID) const {
  if (invocationBinding.runtimeGeneration != runtimeGeneration || invocationBinding.threadID != threadID ||
      invocationBinding.turnID != turnID) {
    return false;
  }
  const auto* available = std::get_if<BrowserTurnSourceContextResolution::Available>(&resolution.value);
  switch (targetScope) {
    case BrowserProgramConnectionSetupTargetScope::general:
      return available == nullptr;
    case BrowserProgramConnectionSetupTargetScope::sourceChrome:
      return source && available && available->source.activationID == source->activationID &&
             available->source.bundleIdentifier == source->bundleIdentifier &&
             available->source.nativeWindowID == source->nativeWindowID &&
             available->source.processIdentifier == source->processIdentifier;
  }
  return false;
}

}  // namespace browser_provider
