#include "browser_provider/page_actions/locator_actions/locator_action_execution.hpp"

#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/element_actions/fill_control/fill_value_validation.hpp"
#include "browser_provider/element_actions/text_input/fill_session_runs.hpp"
#include "browser_provider/element_actions/text_input/locator_text_input.hpp"
#include "browser_provider/locator/click_sequence/click_target_revalidation.hpp"
#include "browser_provider/locator/click_sequence/element_click_result.hpp"
#include "browser_provider/locator/click_sequence/element_click_sequence.hpp"
#include "browser_provider/locator/media/locator_media_download.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/locator_actions/locator_action_steps.hpp"
#include "browser_provider/page_operations/key_press/key_press_operation.hpp"
#include "browser_provider/page_operations/native_select/select_option_resolution.hpp"
#include "browser_provider/page_operations/native_select/select_result.hpp"
#include "browser_provider/page_operations/native_select/select_session_runs.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using Request = BrowserProgramActionApprovalRequest;

constexpr std::string_view kDownloadMediaMethod = "browser.locator.downloadMedia";

// What every locator executor holds once its arguments and approved binding are decoded.
struct ApprovedLocatorCall {
  const LocatorActionCommon& common;
  std::string_view method;
  const Request& approved;
  BrowserProgramInvocationContext& invocation;
  LocatorActionPages& pages;
  const foundation::Clock& clock;
};

// The page of the approved call and the approved element found there again.
struct ApprovedElementAgain {
  PageSessionConnection* pages;
  BrowserPageActionElementBinding fresh;
};

// Once the request rebuilt from the approved binding is the approved one (else "<approvalName> approval
// binding invalid"): the connection acquired, the plan resolved in the approved document, the element held to
// what the user saw, and recorded afresh.
std::expected<ApprovedElementAgain, Failure> findApprovedElementAgain(
    const ApprovedLocatorCall& call, const BrowserProgramActionApprovalBuild& rebuilt, std::string_view approvalName,
    const BrowserPageActionElementBinding& approvedElement) {
  if (auto same = requireRebuiltApproval(rebuilt, call.approved, approvalName); !same) {
    return std::unexpected(std::move(same.error()));
  }
  auto connection = call.pages.open(call.common.target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto located =
      resolveLocatorActionElement(**connection, call.clock, call.common, call.method, approvedElement.mainFrame);
  if (!located) return std::unexpected(std::move(located.error()));
  if (auto same = requireSameLocatedSemantics(*located, approvedElement, call.approved); !same) {
    return std::unexpected(std::move(same.error()));
  }
  return ApprovedElementAgain{*connection, call.invocation.registerLocatedElement(*located)};
}

std::expected<BrowserPageClickPoint, Failure> clickApprovedElement(PageSessionConnection& pages,
                                                                  const foundation::Clock& clock,
                                                                  const BrowserPageActionElementBinding& element,
                                                                  const Request& approval, int clickCount,
                                                                  BrowserProgramInvocationContext& invocation) {
  auto session = locatorReadSession(pages, clock, element.target, CorvaneZurireviPageOperation::click);
  return runPrepared(session, [&](Session& prepared) -> std::expected<BrowserPageClickPoint, Failure> {
    if (auto unchanged = revalidateClickTarget(prepared, element, approval); !unchanged) {
      return std::unexpected(std::move(unchanged.error()));
    }
    // References handed out before the click no longer name what the page shows after it.
    invocation.invalidatePageState(element.target);
    return clickActionElement(prepared, ElementClickRequest{element, approval, false, clickCount, {}});
  });
}

// The hooks that hand a started download to the pending observations of this invocation and tab.
MediaDownloadHooks downloadHooks(PageSessionConnection& pages,
                                 std::vector<CorvaneZurireviBrowserDownloadWaiter*> waiters) {
  MediaDownloadHooks hooks{pages, [waiters](std::int64_t downloadID, const std::string& dataURL) {
                             for (auto* waiter : waiters) {
                               if (auto bound = waiter->bindDirectMediaDownload(downloadID, dataURL); !bound) {
                                 return bound;
                               }
                             }
                             return std::expected<void, Failure>{};
                           },
                           nullptr};
  if (!waiters.empty()) {
    hooks.prepareDirectDownload = [waiters](const BrowserPageMainFrame& sourceDocument,
                                            const std::optional<std::string>& route, const std::string& url) {
      for (auto* waiter : waiters) {
        if (auto prepared = waiter->bindMediaSource(sourceDocument, route, url); !prepared) return prepared;
      }
      return std::expected<void, Failure>{};
    };
  }
  return hooks;
}

}  // namespace

std::expected<BrowserProgramJSONValue, Failure> executeApprovedLocatorClick(
    std::string_view method, const BrowserProgramJSONValue& arguments, const Request* approved,
    BrowserProgramInvocationContext& invocation, LocatorActionPages& pages, const foundation::Clock& clock) {
  auto common = LocatorActionCommon::decode(arguments, method, {});
  if (!common) return std::unexpected(std::move(common.error()));
  auto element = requireApprovedBinding(approved, &Request::clickElementBinding, "locator.click");
  if (!element) return std::unexpected(std::move(element.error()));
  const ApprovedLocatorCall call{*common, method, *approved, invocation, pages, clock};
  auto again = findApprovedElementAgain(
      call, Request::makeElementClick(**element, method, arguments, approved->programSubcallID), "locator.click",
      **element);
  if (!again) return std::unexpected(std::move(again.error()));
  auto revalidated = revalidateLocatorElementBinding(*again->pages, clock, again->fresh);
  if (!revalidated) return std::unexpected(std::move(revalidated.error()));
  if (revalidated->target != common->target) {
    return std::unexpected(pageActionViolation("page.click approved element does not match request"));
  }
  Request approval = *approved;
  approval.binding = std::make_shared<const BrowserPageActionElementBinding>(*revalidated);
  const int clickCount = method == "browser.locator.dblclick" ? 2 : 1;
  const auto start = clock.now();
  auto point = clickApprovedElement(*again->pages, clock, *revalidated, approval, clickCount, invocation);
  if (!point) return std::unexpected(std::move(point.error()));
  return elementClickResultJSON(*revalidated, locatorActionElapsedMilliseconds(clock, start), clickCount, *point);
}

std::expected<BrowserProgramJSONValue, Failure> executeApprovedLocatorTextInput(
    std::string_view method, const BrowserProgramJSONValue& arguments, const Request* approved,
    BrowserProgramInvocationContext& invocation, LocatorActionPages& pages, const foundation::Clock& clock) {
  auto common = LocatorActionCommon::decode(arguments, method, locatorActionExtraKeys(method));
  if (!common) return std::unexpected(std::move(common.error()));
  auto value = decodeLocatorFillValue(arguments);
  if (!value) return std::unexpected(std::move(value.error()));
  const auto mode = method == "browser.locator.type" ? BrowserPageFillMode::append : BrowserPageFillMode::replace;
  auto fill = requireApprovedBinding(approved, &Request::fillBinding, "locator text input");
  if (!fill) return std::unexpected(std::move(fill.error()));
  const ApprovedLocatorCall call{*common, method, *approved, invocation, pages, clock};
  auto again = findApprovedElementAgain(
      call, Request::makeFill(**fill, method, arguments, approved->programSubcallID, false), "locator text input",
      (*fill)->element);
  if (!again) return std::unexpected(std::move(again.error()));
  const auto& fresh = again->fresh;

  auto session = locatorReadSession(*again->pages, clock, fresh.target, CorvaneZurireviPageOperation::fill);
  auto control = runFillControlRevalidation(session, fresh);
  if (!control) return std::unexpected(std::move(control.error()));
  if (mode == BrowserPageFillMode::replace) {
    if (auto fits = validateFillValue(*value, *control); !fits) return std::unexpected(std::move(fits.error()));
  }
  if (!(*control == (*fill)->control)) {
    return std::unexpected(staleLocatorApproval(*approved, common->target, "locator-fill-control-changed"));
  }

  const BrowserPageFillRequest request{common->target, fresh.snapshotID, fresh.elementReference, *value};
  Request approval = *approved;
  approval.binding = std::make_shared<const BrowserPageFillBinding>(
      BrowserPageFillBinding{fresh, (*fill)->control, (*fill)->value, (*fill)->mode});
  return executeLocatorTextInput(*again->pages, clock, request, approval, invocation);
}

std::expected<BrowserProgramJSONValue, Failure> executeApprovedLocatorPress(
    std::string_view method, const BrowserProgramJSONValue& arguments, const Request* approved,
    BrowserProgramInvocationContext& invocation, LocatorActionPages& pages, const foundation::Clock& clock) {
  auto common = LocatorActionCommon::decode(arguments, method, locatorActionExtraKeys(method));
  if (!common) return std::unexpected(std::move(common.error()));
  if (auto key = decodeLocatorPressKey(arguments); !key) return std::unexpected(std::move(key.error()));
  if (auto modifiers = decodeLocatorPressModifiers(arguments); !modifiers) {
    return std::unexpected(std::move(modifiers.error()));
  }
  auto press = requireApprovedBinding(approved, &Request::pressBinding, "locator.press");
  if (!press) return std::unexpected(std::move(press.error()));
  // A press of the current focus is no approval of a press on an element.
  const auto* element = std::get_if<BrowserPageActionElementBinding>(&(*press)->pressTarget);
  if (element == nullptr) return std::unexpected(pageActionViolation("locator.press approval binding missing"));
  const ApprovedLocatorCall call{*common, method, *approved, invocation, pages, clock};
  auto again = findApprovedElementAgain(
      call, Request::makePress(**press, method, arguments, approved->programSubcallID, false), "locator.press",
      *element);
  if (!again) return std::unexpected(std::move(again.error()));
  auto pressed = revalidatePressTargetOnPage(*again->pages, clock, again->fresh);
  if (!pressed) return std::unexpected(std::move(pressed.error()));
  // The key and modifiers are the approved ones, which the rebuilt digest held to this call's.
  const BrowserPagePressBinding freshPress{common->target, std::move(*pressed), (*press)->key, (*press)->modifiers};
  Request approval = *approved;
  approval.binding = std::make_shared<const BrowserPagePressBinding>(freshPress);
  return performKeyPress(*again->pages, clock, freshPress, approval, invocation);
}

std::expected<BrowserProgramJSONValue, Failure> executeApprovedLocatorSelectOption(
    std::string_view method, const BrowserProgramJSONValue& arguments, const Request* approved,
    BrowserProgramInvocationContext& invocation, LocatorActionPages& pages, const foundation::Clock& clock) {
  auto common = LocatorActionCommon::decode(arguments, method, locatorActionExtraKeys(method));
  if (!common) return std::unexpected(std::move(common.error()));
  auto select = requireApprovedBinding(approved, &Request::selectBinding, "locator.selectOption");
  if (!select) return std::unexpected(std::move(select.error()));
  auto request = decodeLocatorSelectOptions(arguments, (*select)->element);
  if (!request) return std::unexpected(std::move(request.error()));
  const ApprovedLocatorCall call{*common, method, *approved, invocation, pages, clock};
  auto again = findApprovedElementAgain(
      call, Request::makeSelect(**select, method, arguments, approved->programSubcallID, false),
      "locator.selectOption", (*select)->element);
  if (!again) return std::unexpected(std::move(again.error()));
  const auto& fresh = again->fresh;

  auto reading = locatorReadSession(*again->pages, clock, fresh.target, CorvaneZurireviPageOperation::select);
  auto control = runSelectControlRevalidation(reading, fresh);
  if (!control) return std::unexpected(std::move(control.error()));
  auto resolved = resolveRequestedSelectOptions(request->options, control->multiple, control->options);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  if (!(*control == (*select)->control && request->options == (*select)->requestedOptions &&
        *resolved == (*select)->resolvedOptions)) {
    return std::unexpected(
        staleLocatorApproval(*approved, common->target, "locator-select-control-or-options-changed"));
  }
  if (fresh.target != common->target) {
    return std::unexpected(pageActionViolation("page.select approved binding does not match request"));
  }

  const BrowserPageSelectBinding freshSelect{fresh, std::move(*control), std::move(request->options),
                                             std::move(*resolved)};
  Request approval = *approved;
  approval.binding = std::make_shared<const BrowserPageSelectBinding>(freshSelect);
  const auto start = clock.now();
  auto selecting = locatorReadSession(*again->pages, clock, fresh.target, CorvaneZurireviPageOperation::select);
  if (auto selected = runSelectDispatch(selecting, freshSelect, approval, invocation); !selected) {
    return std::unexpected(std::move(selected.error()));
  }
  return selectResultJSON(freshSelect, locatorActionElapsedMilliseconds(clock, start));
}

std::expected<BrowserProgramJSONValue, Failure> executeApprovedLocatorDownloadMedia(
    const BrowserProgramJSONValue& arguments, const Request* approved, BrowserProgramInvocationContext& invocation,
    LocatorActionPages& pages, const foundation::Clock& clock,
    std::span<CorvaneZurireviBrowserDownloadWaiter* const> observations) {
  auto common = LocatorActionCommon::decode(arguments, kDownloadMediaMethod, {});
  if (!common) return std::unexpected(std::move(common.error()));
  auto element = requireApprovedBinding(approved, &Request::clickElementBinding, "locator.downloadMedia");
  if (!element) return std::unexpected(std::move(element.error()));
  if (auto same = requireRebuiltApproval(
          Request::makeElementClick(**element, kDownloadMediaMethod, arguments, approved->programSubcallID),
          *approved, "locator.downloadMedia");
      !same) {
    return std::unexpected(std::move(same.error()));
  }
  auto connection = pages.open(common->target);
  if (!connection) return std::unexpected(std::move(connection.error()));

  std::vector<CorvaneZurireviBrowserDownloadWaiter*> waiters;
  for (auto* waiter : observations) {
    if (waiter->invocationID() == invocation.invocationID() && waiter->target() == common->target) {
      waiters.push_back(waiter);
    }
  }
  const auto deadline = clock.now() + std::chrono::milliseconds(common->timeoutMilliseconds);
  Session session(**connection, clock, common->target, CorvaneZurireviPageOperation::click,
                  deadline + kLocatorResolutionAllowance);
  const LocatorMediaDownload download{common->plan, deadline, **element, *approved, invocation,
                                      downloadHooks(**connection, std::move(waiters))};
  return runPrepared(session, [&](Session& prepared) { return runLocatorMediaDownload(prepared, download); });
}

}  // namespace browser_provider
