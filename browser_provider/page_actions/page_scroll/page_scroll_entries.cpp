#include "browser_provider/page_actions/page_scroll/page_scroll_entries.hpp"

#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"
#include "browser_provider/page_actions/page_scroll/page_scroll_arguments.hpp"
#include "browser_provider/page_operations/scroll/page_scroll_execution.hpp"
#include "browser_provider/page_operations/scroll/scroll_approval_steps.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using Request = BrowserProgramActionApprovalRequest;
constexpr std::string_view kMethod = "page.scroll";

// The scroll target as the page shows it now, in a scroll session of its own.
std::expected<BrowserPageScrollTargetBinding, Failure> bindScrollTarget(PageSessionConnection& pages,
                                                                        const foundation::Clock& clock,
                                                                        const BrowserPageScrollRequest& request,
                                                                        BrowserProgramInvocationContext& invocation) {
  auto session = makeScrollSession(pages, clock, request.target);
  if (const auto* point = std::get_if<BrowserPageScrollPoint>(&request.scrollTarget)) {
    auto bound = runPrepared(session, [&](Session& s) { return captureScrollPointBinding(s, *point); });
    if (!bound) return std::unexpected(std::move(bound.error()));
    return *bound;
  }
  if (const auto* element = std::get_if<BrowserPageScrollElementRequest>(&request.scrollTarget)) {
    auto binding = invocation.resolveElementReference(element->snapshotID, element->elementReference, request.target);
    if (!binding) return std::unexpected(std::move(binding.error()));
    auto checked = runPrepared(session, [&](Session& s) -> std::expected<void, Failure> {
      if (auto document = checkScrollElementSourceDocument(s, *binding, false); !document) return document;
      auto identity = revalidateScrollElement(s, *binding);
      if (!identity) return std::unexpected(std::move(identity.error()));
      return {};
    });
    if (!checked) return std::unexpected(std::move(checked.error()));
    return *binding;
  }
  auto bound = runPrepared(session, captureScrollViewportBinding);
  if (!bound) return std::unexpected(std::move(bound.error()));
  return *bound;
}

PageActionEntry scrollEntry(std::shared_ptr<const foundation::Clock> clock, bool accessibilityCoordinates) {
  PageActionEntry entry;
  entry.prepareApproval = [clock, accessibilityCoordinates](const PageActionApprovalCall& call)
      -> std::expected<std::optional<Request>, Failure> {
    auto request = decodeScrollArguments(call.arguments, accessibilityCoordinates);
    if (!request) return std::unexpected(std::move(request.error()));
    auto scrollTarget = withTargetPages(call.connections, request->target, [&](PageSessionConnection& pages) {
      return bindScrollTarget(pages, *clock, *request, call.invocation);
    });
    if (!scrollTarget) return std::unexpected(std::move(scrollTarget.error()));
    const BrowserPageScrollBinding binding{request->target, std::move(*scrollTarget), request->direction,
                                           request->pages};
    auto built = Request::makeScroll(binding, call.arguments, call.programSubcallID);
    if (!built) return std::unexpected(std::move(built.error()));
    return std::optional<Request>(std::move(*built));
  };
  entry.execute = [clock, accessibilityCoordinates](
                      const BrowserOwnedCall& call) -> std::expected<BrowserProgramJSONValue, Failure> {
    auto request = decodeScrollArguments(call.arguments, accessibilityCoordinates);
    if (!request) return std::unexpected(std::move(request.error()));
    auto binding = requireApprovedBinding(call.approvedAction, &Request::scrollBinding, kMethod);
    if (!binding) return std::unexpected(std::move(binding.error()));
    const auto& approved = *call.approvedAction;
    if (auto same = requireRebuiltApproval(Request::makeScroll(**binding, call.arguments, approved.programSubcallID),
                                           approved, kMethod);
        !same) {
      return std::unexpected(std::move(same.error()));
    }
    auto connection = acquireTargetConnection(call.connections, request->target);
    if (!connection) return std::unexpected(std::move(connection.error()));
    if (!scrollBindingDescribes(**binding, *request)) {
      return std::unexpected(pageActionViolation("page.scroll approved target does not match request"));
    }
    if (call.invocation == nullptr) {
      return std::unexpected(pageActionViolation("page.scroll invocation context missing"));
    }
    const auto start = clock->now();
    BrokerPageSessionConnection pages(call.connections.brokerClient(), **connection);
    auto session = makeScrollSession(pages, *clock, request->target);
    auto prepared = runPrepared(session, [&](Session& s) {
      return executeScroll(s, false, **binding, approved, *call.invocation);
    });
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start).count();
    return scrollResultJSON(**binding, elapsed, *prepared);
  };
  return entry;
}

}  // namespace

void addPageScrollPageActions(PageActionEntries& entries, const PageActionServices& services) {
  entries.add("browser.page.scroll", scrollEntry(services.clock, false));
  entries.add("browser.page.axScrollPoint", scrollEntry(services.clock, true));
}

}  // namespace browser_provider
