#include "app/computer_use/accessibility_actions/value_write.hpp"

#include "app/computer_use/accessibility_actions/attribute_write.hpp"
#include "app/computer_use/accessibility_reader/accessibility_value_rendering.hpp"

namespace wayfern {

namespace {

using FocusMethod = ComputerAccessibilityValueWriteResult::FocusMethod;

// After focus moved: the element still belongs to the window the batch targets.
InspectResult<void> confirmElementWindow(const MacOSComputerAccessibilityOperation& operation,
                                         const MacOSComputerWindowResolver& windowResolver) {
  const auto& reader = operation.reader;
  const auto processID = reader.client->getPid(operation.element);
  if (!processID) {
    return std::unexpected(reader.readFailed(ComputerAccessibilityAttribute::processIdentifier,
                                             platform::accessibilityStatus(processID.error())));
  }
  FOUNDATION_TRY(window, windowResolver.resolveWindowElement(reader.windowID, reader.deadline, reader.cancellation));
  FOUNDATION_TRY(elementWindow,
                 reader.copyElementAttribute(operation.element, "AXWindow", ComputerAccessibilityAttribute::window));
  if (!elementWindow || *elementWindow != window) {
    ComputerInspectFailure unavailable(ComputerInspectFailure::Case::elementUnavailable, reader.windowID);
    unavailable.elementID = operation.elementID;
    return std::unexpected(std::move(unavailable));
  }
  return reader.checkCancellationAndDeadline();
}

ComputerAccessibilityFailure textFocusFailed(const MacOSComputerAccessibilityOperation& operation,
                                             ComputerTextFocusFailure cause) {
  auto failure = operation.failure(ComputerAccessibilityFailure::Case::textFocusFailed);
  failure.textFocus = std::move(cause);
  return failure;
}

// What the element holds after a date was written, read directly so no cache answers.
foundation::Json dateVerification(const MacOSComputerAccessibilityOperation& operation,
                                  const platform::AccessibilityValue& written) {
  const auto held = operation.reader.client->copyAttributeValue(operation.element, "AXValue");
  if (held && held->kind() == platform::AccessibilityValueKind::date) {
    const bool same = *held->as<platform::AccessibilityDate>() == *written.as<platform::AccessibilityDate>();
    return foundation::Json(foundation::JsonObject{
        {"status", same ? "matched" : "different"},
        {"actual", foundation::JsonObject{{"date", accessibilityScalarValueText(*held).value_or("")}}}});
  }
  const std::int64_t code = held ? 0 : platform::accessibilityStatus(held.error());
  return foundation::Json(foundation::JsonObject{{"status", "unavailable"}, {"nativeCode", code}});
}

// What a text element holds after text was written, read directly so no cache answers: it proves a
// write that went in without the element's focus. A password field's text is never read.
std::optional<foundation::Json> textVerification(const MacOSComputerAccessibilityOperation& operation,
                                                 const std::string& written) {
  if (operation.facts.subrole == "AXSecureTextField") return std::nullopt;
  const auto held = operation.reader.client->copyAttributeValue(operation.element, "AXValue");
  const auto* text = held ? held->as<std::string>() : nullptr;
  if (text == nullptr) {
    const std::int64_t code = held ? 0 : platform::accessibilityStatus(held.error());
    return foundation::Json(foundation::JsonObject{{"status", "unavailable"}, {"nativeCode", code}});
  }
  if (*text == written) return foundation::Json(foundation::JsonObject{{"status", "matched"}});
  return foundation::Json(
      foundation::JsonObject{{"status", "different"}, {"actual", foundation::JsonObject{{"string", *text}}}});
}

}  // namespace

AccessibilityOperationResult<ComputerAccessibilityValueWriteResult> writeAccessibilityValue(
    const MacOSComputerAccessibilityOperation& operation, const MacOSComputerAccessibilityCollaborators& collaborators) {
  const auto& action = operation.action;
  if (!action.attributeName || !action.value) return std::unexpected(operation.unavailable());
  const auto operationText = MacOSComputerAccessibilityOperation::operationDescription(action);
  COMPUTER_INSPECT_CHECK(checkAttributeWrite(operation, *action.attributeName, *action.value, operationText));
  auto focus = collaborators.focusPreparer.prepare(operation.element, operation.elementID, operation.facts,
                                                   operation.reader);
  if (!focus) return std::unexpected(textFocusFailed(operation, std::move(focus).error()));
  if (*focus != FocusMethod::notRequired) {
    if (auto confirmed = confirmElementWindow(operation, collaborators.windowResolver); !confirmed) {
      ComputerTextFocusFailure cause;
      cause.kind = ComputerTextFocusFailure::Case::observation;
      cause.observation = std::move(confirmed).error();
      return std::unexpected(textFocusFailed(operation, std::move(cause)));
    }
  }
  FOUNDATION_TRY(native, checkAttributeWrite(operation, *action.attributeName, *action.value, operationText));
  COMPUTER_INSPECT_CHECK(writeCheckedAttribute(operation, *action.attributeName, native));
  ComputerAccessibilityValueWriteResult result{operation.actionIndex, *focus, std::nullopt};
  if (native.kind() == platform::AccessibilityValueKind::date) result.valueVerification = dateVerification(operation, native);
  if (const auto* text = native.as<std::string>()) result.valueVerification = textVerification(operation, *text);
  return result;
}

}  // namespace wayfern
