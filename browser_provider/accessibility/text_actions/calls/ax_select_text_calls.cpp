#include <array>
#include <string>

#include "browser_provider/accessibility/text_actions/calls/ax_canonical_text_node.hpp"
#include "browser_provider/accessibility/text_actions/calls/ax_text_call_arguments.hpp"
#include "browser_provider/accessibility/text_actions/calls/ax_text_calls.hpp"
#include "browser_provider/accessibility/text_actions/members/ax_text_selection.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;

constexpr std::array<std::string_view, 3> kSelectionTypes{"text", "cursor_before", "cursor_after"};

struct SelectTextArguments {
  BrowserPageTarget target;
  std::string captureToken;
  std::string identity;
  std::int64_t index = 0;
  Json selection;  // {"text", "selectionType", "prefix"?, "suffix"?}
};

// The selection object once every argument is of its kind; `canonical` chooses the addressing keys.
std::expected<SelectTextArguments, Failure> decode(const Json& arguments, bool canonical) {
  const auto invalid = [canonical] {
    return std::unexpected(Failure::workerProtocolViolation(canonical ? "canonical AX select text arguments invalid"
                                                                      : "AX select text arguments invalid"));
  };
  const JsonObject* object =
      canonical ? textCallObject(arguments, {"target", "captureToken", "identity", "text"},
                                 {"prefix", "suffix", "selectionType"})
                : textCallObject(arguments, {"target", "index", "text"}, {"prefix", "suffix", "selectionType"});
  if (object == nullptr) return invalid();
  SelectTextArguments decoded;
  if (canonical) {
    const std::string* token = foundation::findString(*object, "captureToken");
    const std::string* identity = foundation::findString(*object, "identity");
    if (token == nullptr || identity == nullptr) return invalid();
    decoded.captureToken = *token;
    decoded.identity = *identity;
  } else {
    auto index = textCallIndex(foundation::findMember(*object, "index"));
    if (!index) return invalid();
    decoded.index = *index;
  }
  const std::string* text = foundation::findString(*object, "text");
  if (text == nullptr) return invalid();
  JsonObject selection{{"text", *text}, {"selectionType", "text"}};
  for (const std::string_view key : {"prefix", "suffix"}) {
    const Json* member = foundation::findMember(*object, key);
    if (member == nullptr) continue;
    if (member->ifString() == nullptr) return invalid();
    selection.emplace(std::string(key), *member);
  }
  if (const Json* type = foundation::findMember(*object, "selectionType"); type != nullptr) {
    if (type->ifString() == nullptr || std::ranges::find(kSelectionTypes, *type->ifString()) == kSelectionTypes.end()) {
      return invalid();
    }
    selection.insert_or_assign("selectionType", *type);
  }
  decoded.selection = std::move(selection);
  auto target = decodePageTarget(*foundation::findMember(*object, "target"), "page.axSelectText");
  if (!target) return std::unexpected(std::move(target.error()));
  decoded.target = std::move(*target);
  return decoded;
}

}  // namespace

AXTextCallResult axCanonicalSelectText(const AccessibilityServices& services, const AXTextCall& call) {
  auto decoded = decode(call.arguments, true);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const BrowserAXScope scope = textCallScope(call.invocation, decoded->target);
  auto node = canonicalTextNode(*services.canonicalAXRevisions, scope, decoded->captureToken, decoded->identity);
  if (!node) return std::unexpected(std::move(node.error()));
  return call.onTargetPages(decoded->target, [&](PageSessionConnection& pages) {
    return performAXSelectText(pages, *services.clock, node->binding(), decoded->selection, call.invocation,
                               node->frameAction());
  });
}

AXTextCallResult axSelectText(const AccessibilityServices& services, const AXTextCall& call) {
  auto decoded = decode(call.arguments, false);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  auto binding = services.axRevisions->binding(textCallScope(call.invocation, decoded->target), decoded->index);
  if (!binding) return std::unexpected(std::move(binding.error()));
  return call.onTargetPages(decoded->target, [&](PageSessionConnection& pages) {
    return performAXSelectText(pages, *services.clock, *binding, decoded->selection, call.invocation, std::nullopt);
  });
}

}  // namespace browser_provider
