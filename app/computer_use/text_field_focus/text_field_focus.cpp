#include "app/computer_use/text_field_focus/text_field_focus.hpp"

#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/element_model/macos_computer_semantic_candidate.hpp"

namespace wayfern {

namespace {

using FocusFailure = ComputerTextFocusFailure;
using Failed = std::unexpected<ComputerTextFocusFailure>;

FocusFailure elementUnavailable(const MacOSComputerAccessibilityReader& reader, std::string_view elementID) {
  auto failure = reader.failure(ComputerInspectFailure::Case::elementUnavailable);
  failure.elementID = std::string(elementID);
  return FocusFailure::observationFailed(std::move(failure));
}

}  // namespace

std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> MacOSComputerTextFieldFocus::Click::click(
    const platform::AccessibilityElement& element, std::string_view elementID, std::int32_t processID,
    const MacOSComputerAccessibilityReader& reader) const {
  const auto id = ComputerAccessibilityElementID::parse(elementID);
  if (!id) return Failed(elementUnavailable(reader, elementID));
  // The field read again as a walk sees it, for the reference the pointer executor aims with.
  const auto read = pathReader_.read(reader.windowID, {*id}, std::nullopt, reader.cancellation);
  if (!read) return Failed(FocusFailure::observationFailed(read.error()));
  const std::set<std::string, std::less<>> preserved{std::string(elementID)};
  const auto paths =
      pathsByID(buildTree(read->rootCandidateIndices, read->candidates, std::nullopt, preserved, read->windowFrame));
  const auto path = paths.find(elementID);
  const auto* found = path == paths.end() || !path->second.target.source.retainedIdentity
                          ? nullptr
                          : MacOSComputerNativeElementIdentity::elementOf(*path->second.target.source.retainedIdentity);
  if (found == nullptr || *found != element) return Failed(elementUnavailable(reader, elementID));
  auto descriptor = referenceDescriptor(path->second, reader.windowID, processID);
  if (!descriptor) return Failed(elementUnavailable(reader, elementID));
  if (auto ready = reader.checkCancellationAndDeadline(); !ready) return Failed(FocusFailure::observationFailed(std::move(ready).error()));

  ComputerPointerAction action;
  action.kind = ComputerPointerAction::Case::click;
  action.elementTarget = ComputerPointerElementTarget{std::string(elementID), std::move(*descriptor)};
  // In the foreground: X11 toolkits take no click sent behind the person's back.
  const ComputerPointerRequest request{reader.windowID, ComputerPointerDelivery::foregroundOnly, {std::move(action)}};
  if (auto clicked = pointer_.execute(request, reader.cancellation); !clicked) {
    auto failure = FocusFailure::of(FocusFailure::Case::pointer);
    failure.pointerFailure = clicked.error().jsonValue();
    return Failed(std::move(failure));
  }
  auto confirmed = confirmation_.confirmed(element, reader);
  if (!confirmed) return Failed(std::move(confirmed).error());
  if (!*confirmed) return Failed(FocusFailure::of(FocusFailure::Case::notConfirmed));
  return MacOSComputerTextFocusMethod::pointer;
}

}  // namespace wayfern
