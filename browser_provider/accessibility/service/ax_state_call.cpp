#include "browser_provider/accessibility/service/ax_state_call.hpp"

#include "browser_provider/accessibility/service/ax_call_arguments.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"
#include "browser_provider/page_operations/inspection/page_inspection_readers.hpp"
#include "browser_provider/prepared_sessions/frames/prepared_main_frame_read.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Result = std::expected<BrowserProgramJSONValue, Failure>;
using foundation::Json;
using foundation::JsonObject;

// Only a plain success is recorded: a failed, partial or undecided inspection goes back as it came.
bool recordable(const Json& inspection) {
  const JsonObject* object = inspection.ifObject();
  if (object == nullptr || object->empty()) return false;
  const std::string* status = foundation::findString(*object, "status");
  const Json* decisionRequired = foundation::findMember(*object, "decisionRequired");
  return status != nullptr && *status == "succeeded" && decisionRequired != nullptr &&
         decisionRequired->ifBool() != nullptr && !*decisionRequired->ifBool();
}

BrowserProgramJSONValue stateResult(const JsonObject& inspection, std::string state) {
  const Json* uncertainty = foundation::findMember(inspection, "uncertainty");
  return Json(JsonObject{{"status", *foundation::findMember(inspection, "status")},
                         {"state", Json(std::move(state))},
                         {"decisionRequired", *foundation::findMember(inspection, "decisionRequired")},
                         {"uncertainty", uncertainty == nullptr ? Json(foundation::JsonArray{}) : *uncertainty}});
}

}  // namespace

std::expected<BrowserPageMainFrame, Failure> readAXStateMainFrame(PageSessionConnection& pages,
                                                                  const foundation::Clock& clock,
                                                                  const BrowserPageTarget& target,
                                                                  const BrowserPageMainFrame& expected) {
  CorvaneZurireviDebuggerPageSession session(pages, clock, target, CorvaneZurireviPageOperation::inspect,
                                             clock.now() + kAXPageSessionDeadline);
  auto live = runMainFrameRead(session);
  if (!live) return live;
  if (live->frameID != expected.frameID || live->loaderID != expected.loaderID) {
    return std::unexpected(Failure::documentChanged());
  }
  return live;
}

Result readAXState(PageSessionConnection& pages, const foundation::Clock& clock,
                   const BrowserPageInspectArguments& arguments, BrowserProgramInvocationContext& invocation,
                   BrowserAXRevisionStore& store) {
  const BrowserPageTarget& target = arguments.target;
  auto inspection = inspectPage(pages, clock, target, /*disableDiffing=*/true, invocation);
  if (!inspection || !recordable(*inspection)) return inspection;
  auto state = store.recordState(
      target, *inspection, arguments.disableDiffing, invocation,
      [&](const BrowserPageMainFrame& expected) { return readAXStateMainFrame(pages, clock, target, expected); });
  if (!state) return std::unexpected(std::move(state.error()));
  return stateResult(*inspection->ifObject(), std::move(*state));
}

void addAXStateCall(PageActionEntries& entries, const AccessibilityServices& services) {
  PageActionEntry entry;
  entry.execute = [services](const BrowserOwnedCall& call) -> Result {
    auto arguments = decodePageInspectArguments(call.arguments);
    if (!arguments) return std::unexpected(std::move(arguments.error()));
    if (call.invocation == nullptr) {
      return std::unexpected(Failure::workerProtocolViolation("browser.page.axState invocation context missing"));
    }
    return withTargetPages(call.connections, arguments->target, [&](PageSessionConnection& pages) {
      return readAXState(pages, *services.clock, *arguments, *call.invocation, *services.axRevisions);
    });
  };
  entries.add("browser.page.axState", std::move(entry));
}

}  // namespace browser_provider
