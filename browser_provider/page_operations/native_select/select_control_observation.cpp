#include "browser_provider/page_operations/native_select/select_control_observation.hpp"

#include <exception>

#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/page_operations/native_select/select_control_metadata.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

std::expected<BrowserPageSelectControlBinding, Failure> readControl(
    CorvaneZurireviDebuggerPageSession& session, const ElementObjectInstance& instance, const ElementObject& element,
    const std::optional<BrowserLocatorFrameScope>& scope) {
  auto answer = callElementScript(session, element, ElementScriptCall{selectControlScript(), std::nullopt, false});
  if (!answer) return std::unexpected(std::move(answer.error()));
  // The frame may have gone while the script ran; its answer would then describe another document.
  if (scope) {
    if (auto live = resolveTargetFrame(session, *scope); !live) return std::unexpected(std::move(live.error()));
  }
  auto value = readCallFunctionValue(instance, *answer, "select control");
  if (!value) return std::unexpected(std::move(value.error()));
  return parseSelectControlMetadata(*value);
}

}  // namespace

std::expected<BrowserPageSelectControlBinding, Failure> observeSelectControl(
    CorvaneZurireviDebuggerPageSession& session, std::int64_t backendNodeID,
    const std::optional<BrowserLocatorFrameScope>& scope) {
  const auto instance = selectElementObjects();
  auto element = resolveElementObject(session, instance, backendNodeID, scope);
  if (!element) return std::unexpected(std::move(element.error()));
  std::expected<BrowserPageSelectControlBinding, Failure> control;
  try {
    control = readControl(session, instance, *element, scope);
  } catch (const std::exception&) {
    control = std::unexpected(Failure::pageSelectFailed(BrowserPageSelectFailureKind::controlObservationInvalid,
                                                        "unexpected select control observation failure", false, false,
                                                        false));
  }
  return mergeObservationRelease(std::move(control), releaseElementObject(session, instance, *element));
}

}  // namespace browser_provider
