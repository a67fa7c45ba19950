#include "app/windows/window_classification/ax_window_standard_control_classification_source.hpp"

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"
#include "app/windows/window_classification/window_classification_route.hpp"

namespace wayfern {

namespace {

using ControlOutcome = WindowStandardControlClassificationOutcome;
using platform::AccessibilityError;
using platform::AccessibilityValue;

bool controlAbsent(AccessibilityError error) {
  return error == AccessibilityError::noValue || error == AccessibilityError::attributeUnsupported;
}

// The value the one request gave for a control: present, absent, or why the outcome is `unavailable`.
std::expected<bool, AccessibilityObservationFailure> controlInRequest(
    const AccessibilityValue& value, AccessibilityAttribute field, WindowIdentity identity) {
  using Failure = AccessibilityObservationFailure;
  if (value.as<platform::AccessibilityElement>() != nullptr) return true;
  if (const auto* error = value.as<AccessibilityError>()) {
    if (controlAbsent(*error)) return false;
    // An error value that holds no error is no answer.
    if (*error == AccessibilityError::success) return std::unexpected(Failure::attributeValueInvalid{identity, field});
    return std::unexpected(Failure::attributeRead{identity, field, axFailureCode(*error)});
  }
  return std::unexpected(Failure::attributeValueInvalid{identity, field});
}

// For a target without the one request: each control read by itself.
ControlOutcome readControlsOneByOne(platform::AccessibilityClient& client, const platform::AccessibilityElement& element,
                                    WindowIdentity identity) {
  using Failure = AccessibilityObservationFailure;
  ControlOutcome::controls controls;
  for (const auto& descriptor : AXWindowStandardControlClassificationSource::kControls) {
    const auto value = client.copyAttributeValue(element, descriptor.attribute);
    if (!value) {
      if (controlAbsent(value.error())) continue;
      return ControlOutcome::unavailable{Failure::attributeRead{identity, descriptor.field, axFailureCode(value.error())}};
    }
    if (value->as<platform::AccessibilityElement>() == nullptr) {
      return ControlOutcome::unavailable{Failure::attributeValueInvalid{identity, descriptor.field}};
    }
    controls.present.insert(descriptor.control);
  }
  return controls;
}

ControlOutcome readControls(platform::AccessibilityClient& client, const platform::AccessibilityElement& element,
                            WindowIdentity identity) {
  using Failure = AccessibilityObservationFailure;
  const auto& descriptors = AXWindowStandardControlClassificationSource::kControls;
  std::vector<std::string> names;
  for (const auto& descriptor : descriptors) names.emplace_back(descriptor.attribute);
  const auto values = client.copyMultipleAttributeValues(element, names);
  if (!values) {
    if (values.error() == AccessibilityError::notImplemented) return readControlsOneByOne(client, element, identity);
    return ControlOutcome::unavailable{
        Failure::attributeRead{identity, AccessibilityAttribute::standardWindowControls, axFailureCode(values.error())}};
  }
  if (values->size() != descriptors.size()) {
    return ControlOutcome::unavailable{Failure::attributeValueInvalid{identity, AccessibilityAttribute::standardWindowControls}};
  }
  ControlOutcome::controls controls;
  for (std::size_t index = 0; index < descriptors.size(); ++index) {
    const auto present = controlInRequest((*values)[index], descriptors[index].field, identity);
    if (!present) return ControlOutcome::unavailable{present.error()};
    if (*present) controls.present.insert(descriptors[index].control);
  }
  return controls;
}

using FrameReading = std::expected<platform::WindowManagerFrame, platform::WindowManagerFrameError>;

ControlOutcome::controls controlsAllowed(const platform::WindowManagerControls& allowed) {
  ControlOutcome::controls controls;
  if (allowed.close) controls.present.insert(WindowStandardControl::close);
  if (allowed.minimize) controls.present.insert(WindowStandardControl::minimize);
  if (allowed.zoom) controls.present.insert(WindowStandardControl::zoom);
  return controls;
}

// The outcome the window manager's frame settles; nothing when the frame is the toolkit's to tell (it
// draws its own, or the window is gone and the application's tree says what it is).
std::optional<ControlOutcome> outcomeOfFrame(const FrameReading& frame, WindowIdentity identity) {
  if (!frame) {
    if (frame.error() == platform::WindowManagerFrameError::windowMissing) return std::nullopt;
    return ControlOutcome::unavailable{AccessibilityObservationFailure::attributeRead{
        identity, AccessibilityAttribute::standardWindowControls, AccessibilityFailureCode::Case::cannotComplete}};
  }
  if (frame->overrideRedirect) return ControlOutcome::notAccessibilityTopLevelWindow{};
  if (!frame->drawnByWindowManager || !frame->controls) return std::nullopt;
  return controlsAllowed(*frame->controls);
}

// A title bar of the toolkit's that names none of its buttons (GTK 3's header bar gives them no mark
// but their translated names) has the actions the window manager allows on the window: its minimise and
// maximise buttons ask the window manager, as a close from a task list does.
std::optional<ControlOutcome> allowedInPlaceOfUnnamedButtons(const ControlOutcome& fromElement,
                                                             const FrameReading& frame) {
  const auto* controls = std::get_if<ControlOutcome::controls>(&fromElement.value);
  if (controls == nullptr || !controls->present.empty() || !frame || !frame->controls) return std::nullopt;
  return controlsAllowed(*frame->controls);
}

WindowStandardControlClassification classified(WindowIdentity identity, ControlOutcome outcome,
                                               WindowEvidenceSource source) {
  return {identity, std::move(outcome),
          WindowEvidence::fresh(source, WindowEvidenceReliability::authoritative, std::chrono::system_clock::now())};
}

}  // namespace

AXWindowStandardControlClassificationSource::AXWindowStandardControlClassificationSource(
    WindowClassificationDependencies dependencies, platform::WindowManagerFrames& frames)
    : Actor(dependencies.executor), dependencies_(std::move(dependencies)), frames_(frames) {}

boost::asio::awaitable<WindowStandardControlClassification> AXWindowStandardControlClassificationSource::classify(
    WindowIdentity identity) {
  return onStrand([this, identity] { return classifyOnStrand(identity); });
}

boost::asio::awaitable<WindowStandardControlClassification> AXWindowStandardControlClassificationSource::classifyOnStrand(
    WindowIdentity identity) {
  requireOwnStrand();
  // Our own windows are the toolkit's to tell, however the window manager frames them.
  FrameReading frame = std::unexpected(platform::WindowManagerFrameError::windowMissing);
  if (identity.processID != dependencies_.ownProcessID) {
    auto reading = callOnLane<FrameReading>(
        *dependencies_.lane, [&frames = frames_, windowID = identity.windowID] { return frames.frameOfWindow(windowID); });
    frame = co_await std::move(reading);
    if (auto outcome = outcomeOfFrame(frame, identity)) {
      co_return classified(identity, std::move(*outcome), WindowEvidenceSource::windowServer);
    }
  }
  auto classifying = classifyWindow<ControlOutcome>(dependencies_, identity, &ownWindowControls, &classifyElement);
  ControlOutcome outcome = co_await std::move(classifying);
  if (auto allowed = allowedInPlaceOfUnnamedButtons(outcome, frame)) {
    co_return classified(identity, std::move(*allowed), WindowEvidenceSource::windowServer);
  }
  co_return classified(identity, std::move(outcome), WindowEvidenceSource::accessibility);
}

WindowStandardControlClassificationOutcome AXWindowStandardControlClassificationSource::classifyElement(
    platform::AccessibilityClient& client, const AXWindowElementLocator& locator, WindowIdentity identity) {
  const auto element = locator.locateWindowElement(identity);
  if (!element) {
    // A window the application does not list among its windows is no top-level window of it.
    if (std::holds_alternative<AccessibilityObservationFailure::targetElementMissing>(element.error().value)) {
      return ControlOutcome::notAccessibilityTopLevelWindow{};
    }
    return ControlOutcome::unavailable{element.error()};
  }
  return readControls(client, *element, identity);
}

}  // namespace wayfern
