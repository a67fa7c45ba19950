#include "browser_provider/frames/forwarded_failure_envelope.hpp"

#include <algorithm>
#include <initializer_list>

namespace browser_provider {
namespace {

constexpr std::string_view kCodePrefix = "browserProgram.";
constexpr std::size_t kUncertaintyTexts = 32;
constexpr std::size_t kUncertaintyTextBytes = 2'048;
constexpr std::size_t kNextStepTexts = 16;
constexpr std::size_t kNextStepTextBytes = 256;

bool hasNoNul(std::string_view text) { return text.find('\0') == std::string_view::npos; }

// An array of at most `count` texts, each without NUL and at most `bytes` long.
bool isBoundedTextList(const foundation::Json* member, std::size_t count, std::size_t bytes) {
  const auto* list = member != nullptr ? member->ifArray() : nullptr;
  if (list == nullptr || list->size() > count) return false;
  return std::all_of(list->begin(), list->end(), [bytes](const foundation::Json& element) {
    const auto* text = element.ifString();
    return text != nullptr && text->size() <= bytes && hasNoNul(*text);
  });
}

bool hasExactlyMembers(const foundation::JsonObject& object, std::initializer_list<std::string_view> names) {
  return object.size() == names.size() &&
         std::all_of(names.begin(), names.end(), [&object](std::string_view name) { return object.contains(name); });
}

}  // namespace

bool isValidForwardedFailure(std::string_view code, const BrowserProgramJSONValue& evidence) {
  if (!code.starts_with(kCodePrefix) || !hasNoNul(code) || code.size() > kForwardedFailureCodeBytes) return false;
  const auto encoded = encodedData(evidence);
  if (!encoded || encoded->size() > kForwardedFailureEvidenceBytes) return false;
  const auto* object = evidence.ifObject();
  if (object == nullptr ||
      !hasExactlyMembers(*object, {"status", "reason", "details", "uncertainty", "availableNextSteps", "decisionRequired"})) {
    return false;
  }
  const auto* status = evidence.findString("status");
  const auto* reason = evidence.findString("reason");
  return status != nullptr && *status == "failed" && reason != nullptr && isEqual(foundation::Json(*reason), foundation::Json(code)) &&
         evidence.find("details")->ifObject() != nullptr && evidence.find("decisionRequired")->ifBool() != nullptr &&
         isBoundedTextList(evidence.find("uncertainty"), kUncertaintyTexts, kUncertaintyTextBytes) &&
         isBoundedTextList(evidence.find("availableNextSteps"), kNextStepTexts, kNextStepTextBytes);
}

std::optional<ForwardedFailureEnvelope> decodeForwardedFailureText(std::string_view text) {
  if (text.size() > kForwardedFailureTextBytes) return std::nullopt;
  auto value = decodeBrowserProgramJSON(text);
  if (!value) return std::nullopt;
  const auto* object = value->ifObject();
  if (object == nullptr || !hasExactlyMembers(*object, {"code", "evidence"})) return std::nullopt;
  const auto* code = value->findString("code");
  if (code == nullptr) return std::nullopt;
  const auto* evidence = value->find("evidence");
  if (!isValidForwardedFailure(*code, BrowserProgramJSONValue(*evidence))) return std::nullopt;
  return ForwardedFailureEnvelope{*code, BrowserProgramJSONValue(*evidence)};
}

}  // namespace browser_provider
