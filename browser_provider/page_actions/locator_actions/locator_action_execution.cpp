#include "browser_provider/page_actions/locator_actions/locator_action_execution.hpp"

#include <array>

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
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using Request = BrowserProgramActionApprovalRequest;

constexpr std::string_view kDownloadMediaMethod = "browser.locator.downloadMedia";
constexpr std::array<std::string_view, 1> kTextInputKeys{"value"};

// The approved element resolved again, held to what the user saw, and recorded afresh.
std::expected<BrowserPageActionElementBinding, Failure> freshApprovedElement(
    PageSessionConnection& pages, const foundation::Clock& clock, const LocatorActionCommon& common,
    std::string_view method, const BrowserPageActionElementBinding& approvedElement, const Request& approved,
    BrowserProgramInvocationContext& invocation) {
  auto located = resolveLocatorActionElement(pages, clock, common, method, approvedElement.mainFrame);
  if (!located) return std::unexpected(std::move(located.error()));
  if (auto same = requireSameLocatedSemantics(*located, approvedElement, approved); !same) {
    return std::unexpected(std::move(same.error()));
  }
  return invocation.registerLocatedElement(*located);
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
  if (auto same = requireRebuiltApproval(
          Request::makeElementClick(**element, method, arguments, approved->programSubcallID), *approved,
          "locator.click");
      !same) {
    return std::unexpected(std::move(same.error()));
  }
  auto connection = pages.open(common->target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto fresh = freshApprovedElement(**connection, clock, *common, method, **element, *approved, invocation);
  if (!fresh) return std::unexpected(std::move(fresh.error()));
  auto revalidated = revalidateLocatorElementBinding(**connection, clock, *fresh);
  if (!revalidated) return std::unexpected(std::move(revalidated.error()));
  if (revalidated->target != common->target) {
    return std::unexpected(pageActionViolation("page.click approved element does not match request"));
  }
  Request approval = *approved;
  approval.binding = std::make_shared<const BrowserPageActionElementBinding>(*revalidated);
  const int clickCount = method == "browser.locator.dblclick" ? 2 : 1;
  const auto start = clock.now();
  auto point = clickApprovedElement(**connection, clock, *revalidated, approval, clickCount, invocation);
  if (!point) return std::unexpected(std::move(point.error()));
  return elementClickResultJSON(*revalidated, locatorActionElapsedMilliseconds(clock, start), clickCount, *point);
}

std::expected<BrowserProgramJSONValue, Failure> executeApprovedLocatorTextInput(
    std::string_view method, const BrowserProgramJSONValue& arguments, const Request* approved,
    BrowserProgramInvocationContext& invocation, LocatorActionPages& pages, const foundation::Clock& clock) {
  auto common = LocatorActionCommon::decode(arguments, method, kTextInputKeys);
  if (!common) return std::unexpected(std::move(common.error()));
  auto value = decodeLocatorFillValue(arguments);
  if (!value) return std::unexpected(std::move(value.error()));
  const auto mode = method == "browser.locator.type" ? BrowserPageFillMode::append : BrowserPageFillMode::replace;
  auto fill = requireApprovedBinding(approved, &Request::fillBinding, "locator text input");
  if (!fill) return std::unexpected(std::move(fill.error()));
  if (auto same = requireRebuiltApproval(
          Request::makeFill(**fill, method, arguments, approved->programSubcallID, false), *approved,
          "locator text input");
      !same) {
    return std::unexpected(std::move(same.error()));
  }
  auto connection = pages.open(common->target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto fresh = freshApprovedElement(**connection, clock, *common, method, (*fill)->element, *approved, invocation);
  if (!fresh) return std::unexpected(std::move(fresh.error()));

  auto session = locatorReadSession(**connection, clock, fresh->target, CorvaneZurireviPageOperation::fill);
  auto control = runFillControlRevalidation(session, *fresh);
  if (!control) return std::unexpected(std::move(control.error()));
  if (mode == BrowserPageFillMode::replace) {
    if (auto fits = validateFillValue(*value, *control); !fits) return std::unexpected(std::move(fits.error()));
  }
  if (!(*control == (*fill)->control)) {
    return std::unexpected(staleLocatorApproval(*approved, common->target, "locator-fill-control-changed"));
  }

  const BrowserPageFillRequest request{common->target, fresh->snapshotID, fresh->elementReference, *value};
  Request approval = *approved;
  approval.binding = std::make_shared<const BrowserPageFillBinding>(
      BrowserPageFillBinding{*fresh, (*fill)->control, (*fill)->value, (*fill)->mode});
  return executeLocatorTextInput(**connection, clock, request, approval, invocation);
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
