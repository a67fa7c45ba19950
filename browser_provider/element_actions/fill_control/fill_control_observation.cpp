#include "browser_provider/element_actions/fill_control/fill_control_observation.hpp"

#include <exception>

#include "browser_provider/element_actions/fill_control/fill_control_metadata.hpp"
#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/locator/page_scripts/element_objects/fill_control_script.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

std::expected<BrowserPageFillControlBinding, Failure> readControl(
    CorvaneZurireviDebuggerPageSession& session, const ElementObjectInstance& instance, const ElementObject& element,
    const std::optional<BrowserLocatorFrameScope>& scope) {
  auto answer = callElementScript(
      session, element,
      ElementScriptCall{.script = fillControlScript(), .argument = std::nullopt, .userGesture = false});
  if (!answer) return std::unexpected(std::move(answer.error()));
  // The frame may have gone while the script ran; its answer would then describe another document.
  if (scope) {
    if (auto live = resolveTargetFrame(session, *scope); !live) return std::unexpected(std::move(live.error()));
  }
  auto value = readCallFunctionValue(instance, *answer, "fill control");
  if (!value) return std::unexpected(std::move(value.error()));
  return parseFillControlMetadata(*value);
}

}  // namespace

std::expected<BrowserPageFillControlBinding, Failure> observeFillControl(
    CorvaneZurireviDebuggerPageSession& session, std::int64_t backendNodeID,
    const std::optional<BrowserLocatorFrameScope>& scope) {
  const auto instance = fillElementObjects();
  auto element = resolveElementObject(session, instance, backendNodeID, scope);
  if (!element) return std::unexpected(std::move(element.error()));
  std::expected<BrowserPageFillControlBinding, Failure> control;
  try {
    control = readControl(session, instance, *element, scope);
  } catch (const std::exception&) {
    control = std::unexpected(Failure::pageFillFailed(BrowserPageFillFailureKind::controlObservationInvalid,
                                                      "unexpected fill control observation failure", false));
  }
  return mergeObservationRelease(std::move(control), releaseElementObject(session, instance, *element));
}

}  // namespace browser_provider
