#include "browser_provider/accessibility/pointer_actions/canonical/ax_canonical_calls.hpp"

#include <cassert>

#include "browser_provider/accessibility/pointer_actions/child_frame/child_frame_ax_action.hpp"
#include "browser_provider/accessibility/pointer_actions/element_clicks/page_click_call.hpp"
#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Request = BrowserProgramActionApprovalRequest;
using Identity = BrowserAXCanonicalRevisionStore::FrameIdentity;
using foundation::Json;
using foundation::JsonObject;

std::unexpected<Failure> violation(std::string_view message) {
  return std::unexpected(pageActionViolation(std::string(message)));
}

struct CanonicalNode {
  BrowserPageTarget target;
  Identity resolved;
};

// A decoded call: its node, and what is done to it.
struct CanonicalAction {
  CanonicalNode node;
  ChildFrameAXActionKind kind;
  std::string_view operation;  // "page.axCanonicalClick" or "page.axCanonicalScroll"
};

bool isTopDocument(const CanonicalNode& node) { return node.resolved.frameScope.entries.size() == 1; }

// The target decoded under `operation` and the node resolved in the scope's active capture.
std::expected<CanonicalNode, Failure> resolveCanonicalNode(const AXCanonicalServices& services, const AXIndexCall& call,
                                                           const JsonObject& object, std::string_view operation) {
  auto target = decodePageTarget(*foundation::findMember(object, "target"), operation);
  if (!target) return std::unexpected(std::move(target.error()));
  const std::string& token = *foundation::findString(object, "captureToken");
  const std::string& identity = *foundation::findString(object, "identity");
  auto resolved = services.canonicalAXRevisions->frameIdentity(axIndexScope(call.invocation, *target), token, identity);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  return CanonicalNode{std::move(*target), std::move(*resolved)};
}

std::expected<CanonicalAction, Failure> decodeClick(const AXCanonicalServices& services, const AXIndexCall& call) {
  const JsonObject* object = call.arguments.ifObject();
  if (object == nullptr || object->size() != 3 || !object->contains("target") ||
      foundation::findString(*object, "captureToken") == nullptr ||
      foundation::findString(*object, "identity") == nullptr) {
    return violation("canonical AX internal arguments invalid");
  }
  auto node = resolveCanonicalNode(services, call, *object, "page.axCanonicalClick");
  if (!node) return std::unexpected(std::move(node.error()));
  return CanonicalAction{std::move(*node), ChildFrameAXActionKind::click(), "page.axCanonicalClick"};
}

std::expected<CanonicalAction, Failure> decodeScroll(const AXCanonicalServices& services, const AXIndexCall& call) {
  const JsonObject* object = call.arguments.ifObject();
  const bool shaped = object != nullptr && object->contains("target") &&
                      object->size() == (object->contains("pages") ? 5u : 4u) &&
                      foundation::findString(*object, "captureToken") != nullptr &&
                      foundation::findString(*object, "identity") != nullptr;
  const std::string* directionText = shaped ? foundation::findString(*object, "direction") : nullptr;
  const auto direction = directionText != nullptr ? axScrollDirection(*directionText) : std::nullopt;
  if (!direction) return violation("canonical AX scroll arguments invalid");
  const Json* pagesValue = foundation::findMember(*object, "pages");
  const auto pages = pagesValue != nullptr ? finiteJSONNumber(pagesValue) : std::optional<double>(1.0);
  // The wheel moves by the pages given: as for any page scroll, 0.1 to 10.
  if (!pages || *pages < kAXScrollPagesMinimum || *pages > kAXScrollPagesMaximum) {
    return violation("canonical AX scroll pages invalid");
  }
  auto node = resolveCanonicalNode(services, call, *object, "page.axCanonicalScroll");
  if (!node) return std::unexpected(std::move(node.error()));
  return CanonicalAction{std::move(*node), ChildFrameAXActionKind::scroll(*direction, *pages),
                         "page.axCanonicalScroll"};
}

// The top-document node bound to a fresh internal index, and the index call's own request for it.
struct IndexPlan {
  Json arguments;
  Request request;
};

std::expected<IndexPlan, Failure> planIndexCall(const AXCanonicalServices& services, const AXIndexCall& call,
                                                const CanonicalAction& action, std::string_view programSubcallID) {
  const JsonObject& object = *call.arguments.ifObject();
  const Json bindArguments(JsonObject{{"target", *foundation::findMember(object, "target")},
                                      {"captureToken", *foundation::findMember(object, "captureToken")},
                                      {"identity", *foundation::findMember(object, "identity")}});
  auto bound = services.bind(bindArguments, call.invocation);
  if (!bound) return std::unexpected(std::move(bound.error()));
  const Json* index = bound->find("internalIndex");
  if (index == nullptr) {
    return violation(action.kind.isScroll() ? "canonical scroll binding missing"
                                            : "canonical AX internal arguments invalid");
  }
  JsonObject arguments{{"target", action.node.target.jsonValue()}, {"index", *index}};
  if (action.kind.isScroll()) {
    arguments.emplace("direction", std::string(foundation::caseName(*action.kind.scrollDirection)));
    arguments.emplace("pages", action.kind.pages);
  }
  Json indexArguments(std::move(arguments));
  const AXIndexCall indexCall{indexArguments, call.invocation, call.pages};
  auto request = action.kind.isScroll() ? prepareAXScrollApproval(services.index, indexCall, programSubcallID)
                                        : prepareAXClickApproval(services.index, indexCall, programSubcallID);
  if (!request) return std::unexpected(std::move(request.error()));
  return IndexPlan{std::move(indexArguments), std::move(*request)};
}

// The index call's request as the user sees it for this call: the same element, under the call's arguments.
BrowserProgramActionApprovalBuild callRequest(const Request& indexRequest, const Json& arguments,
                                              std::string_view programSubcallID) {
  if (const auto* element = indexRequest.clickElementBinding()) {
    return Request::makeElementClick(*element, kPageClickMethod, arguments, programSubcallID);
  }
  if (const auto* scroll = indexRequest.scrollBinding()) return Request::makeScroll(*scroll, arguments, programSubcallID);
  return violation("canonical AX index request invalid");
}

ChildFrameAXAction childFrameAction(const AXIndexCall& call, const CanonicalAction& action, const Request* approved) {
  return {action.node.target, action.node.resolved, call.arguments, call.invocation, action.kind, approved};
}

std::expected<Request, Failure> prepareApproval(const AXCanonicalServices& services, const AXIndexCall& call,
                                                const std::expected<CanonicalAction, Failure>& action,
                                                std::string_view programSubcallID) {
  if (!action) return std::unexpected(action.error());
  if (!isTopDocument(action->node)) {
    auto pages = call.pages(action->node.target);
    if (!pages) return std::unexpected(std::move(pages.error()));
    return prepareCanonicalChildFrameAXApproval(**pages, *services.index.clock, childFrameAction(call, *action, nullptr),
                                                programSubcallID);
  }
  auto plan = planIndexCall(services, call, *action, programSubcallID);
  if (!plan) return std::unexpected(std::move(plan.error()));
  return callRequest(plan->request, call.arguments, programSubcallID);
}

// What kept the request from being worked out again: a stale approval, unless the call was cancelled. The
// reason is a stale reference's own (which says what changed), else the failure's code.
Failure staleApproval(const Request& approved, const BrowserPageTarget& target, const Failure& cause) {
  const Failure& innermost = cause.innermostFailure();
  if (innermost.kind() == Failure::Case::programCancelled) return cause;
  std::string reason = innermost.kind() == Failure::Case::stalePageReference ? innermost.payloadAs<std::string>()
                                                                              : innermost.code();
  return cause.replacingInnermostFailure(
      Failure::actionApprovalStale(approved.method, approved.operationDigest, std::move(reason), target.jsonValue()));
}

template <class Binding>
std::expected<void, Failure> requireFamily(const Request* approved,
                                           const Binding* (Request::*binding)() const, std::string_view operation) {
  auto found = requireApprovedBinding(approved, binding, operation);
  if (!found) return std::unexpected(std::move(found.error()));
  return {};
}

// An approved request of the family the node's route asks: an element click, a point click or a scroll.
std::expected<void, Failure> requireApprovalOfRoute(const CanonicalAction& action, const Request* approved) {
  if (action.kind.isScroll()) return requireFamily(approved, &Request::scrollBinding, action.operation);
  if (isTopDocument(action.node)) return requireFamily(approved, &Request::clickElementBinding, action.operation);
  return requireFamily(approved, &Request::pointerClickBinding, action.operation);
}

// The approved request worked out again: a top-document node is bound afresh and re-read in the live page, a
// child-frame node's point found again by the child-frame action itself. Nothing is sent to the page before
// the request equals the approved one.
std::expected<BrowserProgramJSONValue, Failure> executeApproved(const AXCanonicalServices& services,
                                                                const AXIndexCall& call,
                                                                const std::expected<CanonicalAction, Failure>& action,
                                                                const Request* approved) {
  if (!action) return std::unexpected(action.error());
  if (auto required = requireApprovalOfRoute(*action, approved); !required) return std::unexpected(required.error());
  const BrowserPageTarget& target = action->node.target;
  if (!isTopDocument(action->node)) {
    auto pages = call.pages(target);
    if (!pages) return std::unexpected(std::move(pages.error()));
    return performCanonicalChildFrameAXAction(**pages, *services.index.clock, childFrameAction(call, *action, approved));
  }
  auto plan = planIndexCall(services, call, *action, approved->programSubcallID);
  if (!plan) return std::unexpected(staleApproval(*approved, target, plan.error()));
  auto rebuilt = callRequest(plan->request, call.arguments, approved->programSubcallID);
  if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
  if (!(*rebuilt == *approved)) {
    return std::unexpected(Failure::actionApprovalStale(approved->method, approved->operationDigest,
                                                        "AX-canonical-node-changed-after-approval", target.jsonValue()));
  }
  const AXIndexCall indexCall{plan->arguments, call.invocation, call.pages};
  return action->kind.isScroll() ? axScroll(services.index, indexCall, &plan->request)
                                 : axClick(services.index, indexCall, &plan->request);
}

}  // namespace

std::expected<Request, Failure> prepareAXCanonicalClickApproval(const AXCanonicalServices& services,
                                                                const AXIndexCall& call,
                                                                std::string_view programSubcallID) {
  return prepareApproval(services, call, decodeClick(services, call), programSubcallID);
}

std::expected<BrowserProgramJSONValue, Failure> axCanonicalClick(const AXCanonicalServices& services,
                                                                 const AXIndexCall& call, const Request* approved) {
  return executeApproved(services, call, decodeClick(services, call), approved);
}

std::expected<Request, Failure> prepareAXCanonicalScrollApproval(const AXCanonicalServices& services,
                                                                 const AXIndexCall& call,
                                                                 std::string_view programSubcallID) {
  return prepareApproval(services, call, decodeScroll(services, call), programSubcallID);
}

std::expected<BrowserProgramJSONValue, Failure> axCanonicalScroll(const AXCanonicalServices& services,
                                                                  const AXIndexCall& call, const Request* approved) {
  return executeApproved(services, call, decodeScroll(services, call), approved);
}

std::expected<BrowserProgramJSONValue, Failure> axCanonicalClickAsOwnStep(const AXCanonicalServices& services,
                                                                          const AXIndexCall& call) {
  auto action = decodeClick(services, call);
  if (!action) return std::unexpected(std::move(action.error()));
  if (!isTopDocument(action->node)) {
    auto pages = call.pages(action->node.target);
    if (!pages) return std::unexpected(std::move(pages.error()));
    return performCanonicalChildFrameAXAction(**pages, *services.index.clock, childFrameAction(call, *action, nullptr));
  }
  auto plan = planIndexCall(services, call, *action, kCanonicalMainClickSubcallID);
  if (!plan) return std::unexpected(std::move(plan.error()));
  const AXIndexCall indexCall{plan->arguments, call.invocation, call.pages};
  return axClick(services.index, indexCall, &plan->request);
}

void addAXPointerActions(PageActionEntries& entries, std::shared_ptr<const foundation::Clock> clock,
                         std::shared_ptr<BrowserAXRevisionStore> axRevisions,
                         std::shared_ptr<BrowserAXCanonicalRevisionStore> canonicalAXRevisions) {
  const AXIndexServices index{clock, std::move(axRevisions)};
  addAXIndexCalls(entries, index);
  entries.add(std::string(kPageClickMethod), pageClickEntry(clock));
  const PageActionEntry* bindEntry = entries.find("browser.page.axCanonicalBind");
  assert(bindEntry != nullptr && "the token calls are registered before the pointer actions");
  if (bindEntry == nullptr) return;
  const PageActionExecutor bind = bindEntry->execute;
  // The bind reads only the capture and index stores: it needs no connection of its own.
  const auto servicesFor = [index, canonicalAXRevisions, bind](BrowserConnectionAcquiring& connections) {
    return AXCanonicalServices{
        index, canonicalAXRevisions,
        [bind, &connections](const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& invocation) {
          return bind(BrowserOwnedCall{"browser.page.axCanonicalBind", arguments, &invocation, nullptr, nullptr,
                                       nullptr, nullptr, connections, nullptr});
        }};
  };
  using Prepare = decltype(&prepareAXCanonicalClickApproval);
  using Execute = decltype(&axCanonicalClick);
  const auto entryOf = [&](Prepare prepare, Execute execute) {
    PageActionEntry entry;
    entry.prepareApproval = [servicesFor, prepare](
                                const PageActionApprovalCall& call) -> std::expected<std::optional<Request>, Failure> {
      const AXActionPages pages = acquiredAXPages(call.connections);
      auto request =
          prepare(servicesFor(call.connections), {call.arguments, call.invocation, pages}, call.programSubcallID);
      if (!request) return std::unexpected(std::move(request.error()));
      return std::optional<Request>(std::move(*request));
    };
    entry.execute = [servicesFor,
                     execute](const BrowserOwnedCall& call) -> std::expected<BrowserProgramJSONValue, Failure> {
      if (call.invocation == nullptr) return violation(std::string(call.method) + " invocation context missing");
      const AXActionPages pages = acquiredAXPages(call.connections);
      return execute(servicesFor(call.connections), {call.arguments, *call.invocation, pages}, call.approvedAction);
    };
    return entry;
  };
  entries.add(std::string(kAXCanonicalClickMethod), entryOf(prepareAXCanonicalClickApproval, axCanonicalClick));
  entries.add(std::string(kAXCanonicalScrollMethod), entryOf(prepareAXCanonicalScrollApproval, axCanonicalScroll));
  PageActionEntry ownStep;
  ownStep.execute = [servicesFor](const BrowserOwnedCall& call) -> std::expected<BrowserProgramJSONValue, Failure> {
    if (call.invocation == nullptr) return violation(std::string(call.method) + " invocation context missing");
    const AXActionPages pages = acquiredAXPages(call.connections);
    return axCanonicalClickAsOwnStep(servicesFor(call.connections), {call.arguments, *call.invocation, pages});
  };
  entries.add(std::string(kAXCanonicalOwnStepClickEntry), std::move(ownStep));
}

}  // namespace browser_provider
