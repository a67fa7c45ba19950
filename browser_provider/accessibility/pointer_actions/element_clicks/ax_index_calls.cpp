#include "browser_provider/accessibility/pointer_actions/element_clicks/ax_index_calls.hpp"

#include <cmath>
#include <limits>

#include "browser_provider/accessibility/pointer_actions/element_clicks/approved_element_click.hpp"
#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/locator/click_sequence/element_click_result.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_operations/scroll/page_scroll_execution.hpp"
#include "browser_provider/page_operations/scroll/scroll_approval_steps.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Request = BrowserProgramActionApprovalRequest;
using Session = CorvaneZurireviDebuggerPageSession;
using foundation::Json;
using foundation::JsonObject;

std::unexpected<Failure> violation(std::string_view message) {
  return std::unexpected(pageActionViolation(std::string(message)));
}

// A JSON integer from 0 to the largest signed 64-bit value.
std::optional<std::int64_t> indexArgument(const Json* value) {
  if (value == nullptr || (value->ifInteger() == nullptr && value->ifUnsignedInteger() == nullptr)) return std::nullopt;
  const auto index = integerValue(*value);
  return index && *index >= 0 ? index : std::nullopt;
}

// `body` on the target's pages once they opened.
template <class Body>
auto withAXPages(const AXActionPages& open, const BrowserPageTarget& target, Body&& body)
    -> std::invoke_result_t<Body&, PageSessionConnection&> {
  auto pages = open(target);
  if (!pages) return std::unexpected(std::move(pages.error()));
  return body(**pages);
}

struct IndexedElement {
  BrowserPageTarget target;
  BrowserPageActionElementBinding binding;
};

// The target decoded under `operation` and the binding its index names in the caller's scope.
std::expected<IndexedElement, Failure> indexedElement(const AXIndexServices& services, const AXIndexCall& call,
                                                      const JsonObject& object, std::string_view operation) {
  auto target = decodePageTarget(*foundation::findMember(object, "target"), operation);
  if (!target) return std::unexpected(std::move(target.error()));
  auto binding = services.axRevisions->binding(axIndexScope(call.invocation, *target),
                                               *indexArgument(foundation::findMember(object, "index")));
  if (!binding) return std::unexpected(std::move(binding.error()));
  return IndexedElement{std::move(*target), std::move(*binding)};
}

std::expected<IndexedElement, Failure> decodeAXClickArguments(const AXIndexServices& services,
                                                              const AXIndexCall& call) {
  const JsonObject* object = call.arguments.ifObject();
  if (object == nullptr || object->size() != 2 || !object->contains("target") ||
      !indexArgument(foundation::findMember(*object, "index"))) {
    return violation("AX click arguments invalid");
  }
  return indexedElement(services, call, *object, "page.axClick");
}

struct AXScrollArguments {
  IndexedElement element;
  BrowserPageScrollDirection direction;
  double pages = 1;
};

std::expected<AXScrollArguments, Failure> decodeAXScrollArguments(const AXIndexServices& services,
                                                                  const AXIndexCall& call) {
  const JsonObject* object = call.arguments.ifObject();
  const bool shaped = object != nullptr && object->contains("target") && object->contains("direction") &&
                      object->size() == (object->contains("pages") ? 4u : 3u);
  if (!shaped || !indexArgument(foundation::findMember(*object, "index"))) {
    return violation("AX scroll arguments invalid");
  }
  auto element = indexedElement(services, call, *object, "page.axScroll");
  if (!element) return std::unexpected(std::move(element.error()));
  const std::string* directionText = foundation::findString(*object, "direction");
  const auto direction = directionText != nullptr ? axScrollDirection(*directionText) : std::nullopt;
  if (!direction) return violation("AX scroll direction invalid");
  const Json* pagesValue = foundation::findMember(*object, "pages");
  const auto pages = pagesValue != nullptr ? finiteJSONNumber(pagesValue) : std::optional<double>(1.0);
  if (!pages) return violation("AX scroll pages must be finite");
  // The approval shows the pages and the wheel moves by them: as for any page scroll, 0.1 to 10.
  if (*pages < kAXScrollPagesMinimum || *pages > kAXScrollPagesMaximum) {
    return violation("AX scroll pages must be between 0.1 and 10");
  }
  return AXScrollArguments{std::move(*element), *direction, *pages};
}

}  // namespace

BrowserAXScope axIndexScope(const BrowserProgramInvocationContext& invocation, const BrowserPageTarget& target) {
  return {invocation.toolCallContext().browserSessionID.rawValue(), target};
}

std::optional<BrowserPageScrollDirection> axScrollDirection(std::string_view text) {
  if (text == "u") text = "up";
  if (text == "d") text = "down";
  if (text == "l") text = "left";
  if (text == "r") text = "right";
  return foundation::caseFromName<BrowserPageScrollDirection>(text);
}

std::expected<Request, Failure> prepareAXClickApproval(const AXIndexServices& services, const AXIndexCall& call,
                                                       std::string_view programSubcallID) {
  auto decoded = decodeAXClickArguments(services, call);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return withAXPages(
      call.pages, decoded->target, [&](PageSessionConnection& pages) -> BrowserProgramActionApprovalBuild {
        auto revalidated = revalidateElementForClick(pages, *services.clock, decoded->binding);
        if (!revalidated) return std::unexpected(std::move(revalidated.error()));
        return Request::makeElementClick(*revalidated, kPageClickMethod, call.arguments, programSubcallID);
      });
}

std::expected<BrowserProgramJSONValue, Failure> axClick(const AXIndexServices& services, const AXIndexCall& call,
                                                        const Request* approved) {
  auto decoded = decodeAXClickArguments(services, call);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const BrowserPageActionElementBinding* element = approved != nullptr ? approved->clickElementBinding() : nullptr;
  if (element == nullptr || !isEqual(*element, decoded->binding)) {
    return std::unexpected(Failure::stalePageReference("AX-click-capture-changed-after-preparation"));
  }
  auto rebuilt = Request::makeElementClick(*element, kPageClickMethod, call.arguments, approved->programSubcallID);
  if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
  if (!(*rebuilt == *approved)) return violation("AX click execution binding invalid");
  return withAXPages(call.pages, decoded->target,
                     [&](PageSessionConnection& pages) -> std::expected<BrowserProgramJSONValue, Failure> {
                       const ApprovedElementExpectation expected{decoded->target, decoded->binding.snapshotID,
                                                                 decoded->binding.elementReference};
                       auto clicked = clickApprovedElement(pages, *services.clock, *rebuilt, expected, call.invocation);
                       if (!clicked) return std::unexpected(std::move(clicked.error()));
                       return elementClickResultJSON(*element, clicked->elapsedMilliseconds, 1, clicked->point);
                     });
}

std::expected<Request, Failure> prepareAXScrollApproval(const AXIndexServices& services, const AXIndexCall& call,
                                                        std::string_view programSubcallID) {
  auto decoded = decodeAXScrollArguments(services, call);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const auto& [target, element] = decoded->element;
  return withAXPages(call.pages, target, [&](PageSessionConnection& pages) -> BrowserProgramActionApprovalBuild {
    auto session = makeScrollSession(pages, *services.clock, target);
    auto checked = runPrepared(session, [&](Session& s) -> std::expected<void, Failure> {
      if (auto document = checkScrollElementSourceDocument(s, element, true); !document) return document;
      auto identity = revalidateScrollElement(s, element);
      if (!identity) return std::unexpected(std::move(identity.error()));
      return {};
    });
    if (!checked) return std::unexpected(std::move(checked.error()));
    const BrowserPageScrollBinding scroll{target, element, decoded->direction, decoded->pages};
    return Request::makeScroll(scroll, call.arguments, programSubcallID);
  });
}

std::expected<BrowserProgramJSONValue, Failure> axScroll(const AXIndexServices& services, const AXIndexCall& call,
                                                         const Request* approved) {
  auto decoded = decodeAXScrollArguments(services, call);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const BrowserPageScrollBinding* scroll = approved != nullptr ? approved->scrollBinding() : nullptr;
  const auto* element =
      scroll != nullptr ? std::get_if<BrowserPageActionElementBinding>(&scroll->scrollTarget) : nullptr;
  if (element == nullptr || !isEqual(*element, decoded->element.binding)) {
    return std::unexpected(Failure::stalePageReference("AX-scroll-capture-changed-after-preparation"));
  }
  auto rebuilt = Request::makeScroll(*scroll, call.arguments, approved->programSubcallID);
  if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
  if (!(*rebuilt == *approved)) return violation("AX scroll execution binding invalid");
  const BrowserPageTarget& target = decoded->element.target;
  return withAXPages(
      call.pages, target, [&](PageSessionConnection& pages) -> std::expected<BrowserProgramJSONValue, Failure> {
        const BrowserPageScrollBinding& binding = *rebuilt->scrollBinding();
        if (binding.target.browserInstanceID != target.browserInstanceID ||
            binding.target.connectionID != target.connectionID || binding.target.tabID != target.tabID ||
            binding.direction != decoded->direction || binding.pages != decoded->pages) {
          return violation("page.scroll approved target does not match request");
        }
        const auto start = services.clock->now();
        auto session = makeScrollSession(pages, *services.clock, target);
        auto prepared = runPrepared(
            session, [&](Session& s) { return executeScroll(s, true, binding, *rebuilt, call.invocation); });
        if (!prepared) return std::unexpected(std::move(prepared.error()));
        return scrollResultJSON(binding, axElapsedMilliseconds(*services.clock, start), *prepared);
      });
}

AXActionPages acquiredAXPages(BrowserConnectionAcquiring& connections) {
  struct Acquired {
    std::shared_ptr<CorvaneZurireviBrowserConnection> connection;
    std::optional<BrokerPageSessionConnection> pages;
  };
  auto acquired = std::make_shared<Acquired>();
  return [&connections, acquired](const BrowserPageTarget& target) -> std::expected<PageSessionConnection*, Failure> {
    auto connection = acquireTargetConnection(connections, target);
    if (!connection) return std::unexpected(std::move(connection.error()));
    acquired->pages.reset();
    acquired->connection = std::move(*connection);
    return &acquired->pages.emplace(connections.brokerClient(), *acquired->connection);
  };
}

void addAXIndexCalls(PageActionEntries& entries, const AXIndexServices& services) {
  using Prepare = decltype(&prepareAXClickApproval);
  using Execute = decltype(&axClick);
  const auto entryOf = [&](Prepare prepare, Execute execute) {
    PageActionEntry entry;
    entry.prepareApproval =
        [services, prepare](const PageActionApprovalCall& call) -> std::expected<std::optional<Request>, Failure> {
      const AXActionPages pages = acquiredAXPages(call.connections);
      auto request = prepare(services, {call.arguments, call.invocation, pages}, call.programSubcallID);
      if (!request) return std::unexpected(std::move(request.error()));
      return std::optional<Request>(std::move(*request));
    };
    entry.execute = [services,
                     execute](const BrowserOwnedCall& call) -> std::expected<BrowserProgramJSONValue, Failure> {
      if (call.invocation == nullptr) return violation(std::string(call.method) + " invocation context missing");
      const AXActionPages pages = acquiredAXPages(call.connections);
      return execute(services, {call.arguments, *call.invocation, pages}, call.approvedAction);
    };
    return entry;
  };
  entries.add("browser.page.axClick", entryOf(prepareAXClickApproval, axClick));
  entries.add("browser.page.axScroll", entryOf(prepareAXScrollApproval, axScroll));
}

}  // namespace browser_provider
