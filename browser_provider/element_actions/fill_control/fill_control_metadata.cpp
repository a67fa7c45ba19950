#include "browser_provider/element_actions/fill_control/fill_control_metadata.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageFillFailureKind;

std::unexpected<Failure> refused(Kind kind, std::string evidence) {
  return std::unexpected(Failure::pageFillFailed(kind, std::move(evidence), false));
}

std::unexpected<Failure> invalid() { return refused(Kind::controlObservationInvalid, "fill control metadata invalid"); }

const foundation::Json* member(const foundation::JsonObject& value, std::string_view name) {
  const auto found = value.find(name);
  return found != value.end() ? &found->second : nullptr;
}

bool isTrue(const foundation::Json* value) {
  return value != nullptr && value->ifBool() != nullptr && *value->ifBool();
}

const bool* boolean(const foundation::Json* value) { return value != nullptr ? value->ifBool() : nullptr; }

}  // namespace

const std::set<std::string, std::less<>>& supportedFillInputTypes() {
  static const std::set<std::string, std::less<>> types{"email", "number", "password", "search", "tel", "text", "url"};
  return types;
}

std::expected<BrowserPageFillControlBinding, Failure> parseFillControlMetadata(const foundation::JsonObject& value) {
  if (!isTrue(member(value, "connected")) || !isTrue(member(value, "topLevelDocument"))) return invalid();
  const auto* nodeNameValue = member(value, "nodeName");
  const auto* inputTypeValue = member(value, "inputType");
  const auto* contentEditable = boolean(member(value, "contentEditable"));
  const auto* disabled = boolean(member(value, "disabled"));
  const auto* readOnly = boolean(member(value, "readOnly"));
  const auto* maximumLengthValue = member(value, "maximumLength");
  const auto maximumLength = maximumLengthValue != nullptr ? integerValue(*maximumLengthValue) : std::nullopt;
  const auto* nodeName = nodeNameValue != nullptr ? nodeNameValue->ifString() : nullptr;
  if (nodeName == nullptr || inputTypeValue == nullptr || contentEditable == nullptr || disabled == nullptr ||
      readOnly == nullptr || !maximumLength) {
    return invalid();
  }
  const auto* inputType = inputTypeValue->ifString();
  if (nodeName->size() > kFillControlTextMaximumBytes || (!inputTypeValue->isNull() && inputType == nullptr) ||
      (inputType != nullptr && inputType->size() > kFillControlTextMaximumBytes)) {
    return invalid();
  }
  if (*disabled) return refused(Kind::disabled, "DOM control is disabled");
  if (*readOnly) return refused(Kind::readOnly, "DOM control is read-only");

  BrowserPageFillControlBinding control;
  control.nodeName = *nodeName;
  if (*maximumLength >= 0) control.maximumLength = *maximumLength;
  if (*nodeName == "input" && inputType != nullptr && supportedFillInputTypes().contains(*inputType)) {
    control.kind = BrowserPageFillControlKind::input;
    control.inputType = *inputType;
    control.sensitive = *inputType == "password";
    return control;
  }
  if (*nodeName == "textarea") {
    control.kind = BrowserPageFillControlKind::textarea;
    return control;
  }
  if (*contentEditable) {
    control.kind = BrowserPageFillControlKind::contentEditable;
    control.maximumLength.reset();
    return control;
  }
  return refused(Kind::unsupportedElement, "element is not a supported editable input, textarea, or contenteditable");
}

}  // namespace browser_provider
