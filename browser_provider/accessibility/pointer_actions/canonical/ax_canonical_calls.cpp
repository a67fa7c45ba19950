#include "browser_provider/accessibility/pointer_actions/canonical/ax_canonical_calls.hpp"

#include <cassert>

#include "browser_provider/accessibility/pointer_actions/child_frame/child_frame_ax_action.hpp"
#include "browser_provider/accessibility/pointer_actions/element_clicks/page_click_call.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Identity = BrowserAXCanonicalRevisionStore::FrameIdentity;
using foundation::Json;
using foundation::JsonObject;

std::unexpected<Failure> violation(std::string_view message) {
  return std::unexpected(pageActionViolation(std::string(message)));
}

struct CanonicalNode {
  BrowserPageTarget target;
  std::string token;
  std::string identity;
  Identity resolved;
};

// The target decoded under `operation` and the node resolved in the scope's active capture.
std::expected<CanonicalNode, Failure> resolveCanonicalNode(const AXCanonicalServices& services, const AXIndexCall& call,
                                                           const JsonObject& object, std::string_view operation) {
  auto target = decodePageTarget(*foundation::findMember(object, "target"), operation);
  if (!target) return std::unexpected(std::move(target.error()));
  const std::string& token = *foundation::findString(object, "captureToken");
  const std::string& identity = *foundation::findString(object, "identity");
  auto resolved = services.canonicalAXRevisions->frameIdentity(axIndexScope(call.invocation, *target), token, identity);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  return CanonicalNode{std::move(*target), token, identity, std::move(*resolved)};
}

// The node's internal index, bound afresh; its revision replaces the scope's earlier one.
std::expected<Json, Failure> bindInternalIndex(const AXCanonicalServices& services, const AXIndexCall& call,
                                               const JsonObject& object, std::string_view missing) {
  const Json bindArguments(JsonObject{{"target", *foundation::findMember(object, "target")},
                                      {"captureToken", *foundation::findMember(object, "captureToken")},
                                      {"identity", *foundation::findMember(object, "identity")}});
  auto bound = services.bind(bindArguments, call.invocation);
  if (!bound) return std::unexpected(std::move(bound.error()));
  const Json* index = bound->find("internalIndex");
  if (index == nullptr) return violation(missing);
  return *index;
}

std::expected<BrowserProgramJSONValue, Failure> childFrameAction(const AXIndexCall& call,
                                                                 const AXCanonicalServices& services,
                                                                 const CanonicalNode& node,
                                                                 ChildFrameAXActionKind kind) {
  auto pages = call.pages(node.target);
  if (!pages) return std::unexpected(std::move(pages.error()));
  return performCanonicalChildFrameAXAction(**pages, *services.index.clock,
                                            {node.target, node.resolved, call.arguments, call.invocation, kind});
}

bool isTopDocument(const CanonicalNode& node) { return node.resolved.frameScope.entries.size() == 1; }

}  // namespace

std::expected<BrowserProgramJSONValue, Failure> axCanonicalClick(const AXCanonicalServices& services,
                                                                 const AXIndexCall& call) {
  const JsonObject* object = call.arguments.ifObject();
  if (object == nullptr || object->size() != 3 || !object->contains("target") ||
      foundation::findString(*object, "captureToken") == nullptr ||
      foundation::findString(*object, "identity") == nullptr) {
    return violation("canonical AX internal arguments invalid");
  }
  auto node = resolveCanonicalNode(services, call, *object, "page.axCanonicalClick");
  if (!node) return std::unexpected(std::move(node.error()));
  if (!isTopDocument(*node)) return childFrameAction(call, services, *node, ChildFrameAXActionKind::click());

  auto index = bindInternalIndex(services, call, *object, "canonical AX internal arguments invalid");
  if (!index) return std::unexpected(std::move(index.error()));
  const BrowserProgramJSONValue clickArguments(JsonObject{{"target", node->target.jsonValue()}, {"index", *index}});
  const AXIndexCall click{clickArguments, call.invocation, call.pages};
  auto request = prepareAXClickApproval(services.index, click, kCanonicalMainClickSubcallID);
  if (!request) return std::unexpected(std::move(request.error()));
  return axClick(services.index, click, &*request);
}

std::expected<BrowserProgramJSONValue, Failure> axCanonicalScroll(const AXCanonicalServices& services,
                                                                  const AXIndexCall& call) {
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
  if (!isTopDocument(*node)) {
    return childFrameAction(call, services, *node, ChildFrameAXActionKind::scroll(*direction, *pages));
  }

  auto index = bindInternalIndex(services, call, *object, "canonical scroll binding missing");
  if (!index) return std::unexpected(std::move(index.error()));
  const BrowserProgramJSONValue scrollArguments(JsonObject{{"target", *foundation::findMember(*object, "target")},
                                                           {"index", *index},
                                                           {"direction", std::string(foundation::caseName(*direction))},
                                                           {"pages", *pages}});
  const AXIndexCall scroll{scrollArguments, call.invocation, call.pages};
  auto request = prepareAXScrollApproval(services.index, scroll, kCanonicalMainScrollSubcallID);
  if (!request) return std::unexpected(std::move(request.error()));
  return axScroll(services.index, scroll, &*request);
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
  using Operation = decltype(&axCanonicalClick);
  const auto entryOf = [&](Operation operation) {
    PageActionEntry entry;
    entry.execute = [index, canonicalAXRevisions, bind,
                     operation](const BrowserOwnedCall& call) -> std::expected<BrowserProgramJSONValue, Failure> {
      if (call.invocation == nullptr) return violation(std::string(call.method) + " invocation context missing");
      const AXCanonicalServices services{
          index, canonicalAXRevisions,
          [&](const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& invocation) {
            return bind(BrowserOwnedCall{"browser.page.axCanonicalBind", arguments, &invocation, nullptr, nullptr,
                                         nullptr, call.connection, call.connections, call.deferredWaits});
          }};
      const AXActionPages pages = acquiredAXPages(call.connections);
      return operation(services, {call.arguments, *call.invocation, pages});
    };
    return entry;
  };
  entries.add(std::string(kAXCanonicalClickMethod), entryOf(axCanonicalClick));
  entries.add(std::string(kAXCanonicalScrollMethod), entryOf(axCanonicalScroll));
}

}  // namespace browser_provider
