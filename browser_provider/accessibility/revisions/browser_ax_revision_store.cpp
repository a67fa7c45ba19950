#include "browser_provider/accessibility/revisions/browser_ax_revision_store.hpp"

#include <limits>

#include "browser_provider/accessibility/value_eligibility/ax_value_eligibility.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/page_state_identifiers.hpp"
#include "foundation/values/combined_hash.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;

constexpr std::string_view kRevisionPrefix = "ax-revision-";
constexpr std::string_view kElementPrefix = "ax-element-";
constexpr std::int64_t kIndexMaximum = std::numeric_limits<std::int64_t>::max();

std::unexpected<Failure> stale(std::string reason) {
  return std::unexpected(Failure::stalePageReference(std::move(reason)));
}

std::expected<std::string, Failure> encoded(const Json& value) {
  auto text = encodedData(value);
  if (!text) return std::unexpected(Failure::workerProtocolViolation("AX state element not encodable"));
  return std::move(*text);
}

// role, a blank and the name as a JSON string.
std::expected<std::string, Failure> passiveDescription(const JsonObject& element) {
  const std::string* role = foundation::findString(element, "role");
  const std::string* name = foundation::findString(element, "name");
  auto quotedName = encoded(Json(name == nullptr ? std::string() : *name));
  if (!quotedName) return std::unexpected(std::move(quotedName.error()));
  return (role == nullptr ? std::string("element") : *role) + " " + *quotedName;
}

std::expected<std::string, Failure> stateLine(std::int64_t index, JsonObject element) {
  element.erase("elementRef");
  element.erase("bounds");
  element.erase("valueEligibility");
  auto text = encoded(Json(std::move(element)));
  if (!text) return std::unexpected(std::move(text.error()));
  return "[" + std::to_string(index) + "] " + *text;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t position = 0; position < lines.size(); ++position) {
    if (position > 0) text += '\n';
    text += lines[position];
  }
  return text;
}

std::optional<std::int64_t> previousIndex(const BrowserAXRevisionStore::Revision& previous,
                                          const std::string& accessibilityNodeID) {
  const auto found = previous.identities.find(accessibilityNodeID);
  if (found == previous.identities.end()) return std::nullopt;
  return found->second;
}

std::string fullText(const BrowserAXRevisionStore::Revision& revision) {
  std::vector<std::string> lines{std::string(kAXStateHeading)};
  lines.insert(lines.end(), revision.passive.begin(), revision.passive.end());
  for (const auto& [index, line] : revision.lines) lines.push_back(line);
  return joinedLines(lines);
}

std::string differenceText(const BrowserAXRevisionStore::Revision& previous,
                           const BrowserAXRevisionStore::Revision& next) {
  std::vector<std::string> lines;
  for (const auto& [index, line] : previous.lines) {
    if (!next.lines.contains(index)) lines.push_back("Removed [" + std::to_string(index) + "]");
  }
  for (const auto& [index, line] : next.lines) {
    const auto before = previous.lines.find(index);
    if (before == previous.lines.end() || before->second != line) lines.push_back(line);
  }
  return lines.empty() ? std::string(kAXStateUnchanged) : joinedLines(lines);
}

}  // namespace

std::size_t BrowserAXScopeHash::operator()(const BrowserAXScope& scope) const noexcept {
  return foundation::combinedHash(scope.sessionID, std::hash<BrowserPageTarget>{}(scope.target));
}

std::expected<std::string, Failure> BrowserAXRevisionStore::recordState(
    const BrowserPageTarget& target, const BrowserProgramJSONValue& capture, bool disableDiffing,
    const BrowserProgramInvocationContext& invocation, const BrowserAXMainFrameCheck& checkMainFrame) {
  const JsonObject* object = capture.ifObject();
  const std::string* snapshotID = object == nullptr ? nullptr : foundation::findString(*object, "snapshotId");
  const Json* elements = object == nullptr ? nullptr : foundation::findMember(*object, "elements");
  if (object == nullptr || object->empty() || snapshotID == nullptr || elements == nullptr ||
      elements->ifArray() == nullptr) {
    return std::unexpected(Failure::workerProtocolViolation("AX capture missing snapshot"));
  }
  auto mainFrame = invocation.pageSnapshotMainFrame(*snapshotID, target);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));

  const BrowserAXScope scope{invocation.toolCallContext().browserSessionID.rawValue(), target};
  const Revision* previous = revision(scope);
  if (previous != nullptr &&
      (previous->frame.frameID != mainFrame->frameID || previous->frame.loaderID != mainFrame->loaderID)) {
    previous = nullptr;
  }
  const std::string revisionID = newPageStateIdentifier(kRevisionPrefix);
  std::int64_t counter = nextIndex_;
  Revision next;
  for (const Json& entry : *elements->ifArray()) {
    const JsonObject* element = entry.ifObject();
    const std::string* elementRef = element == nullptr ? nullptr : foundation::findString(*element, "elementRef");
    if (elementRef == nullptr) continue;
    auto found = invocation.resolveElementReferenceIfPresent(*snapshotID, *elementRef, target);
    if (!found) return std::unexpected(std::move(found.error()));
    if (!found->has_value()) {
      auto description = passiveDescription(*element);
      if (!description) return std::unexpected(std::move(description.error()));
      next.passive.push_back(std::move(*description));
      continue;
    }
    const BrowserPageActionElementBinding& resolved = **found;
    std::int64_t index = 0;
    const auto kept = previous == nullptr ? std::nullopt : previousIndex(*previous, resolved.accessibilityNodeID);
    if (kept) {
      index = *kept;
    } else {
      if (counter == kIndexMaximum)
        return std::unexpected(Failure::workerProtocolViolation("AX index integer overflow"));
      index = counter++;
    }
    next.identities[resolved.accessibilityNodeID] = index;
    if (const Json* facts = foundation::findMember(*element, "valueEligibility")) next.valueEligibility[index] = *facts;
    const Json* states = foundation::findMember(*element, "states");
    next.secondaryActions[index] =
        axSecondaryActions(states == nullptr ? std::nullopt : std::optional<BrowserProgramJSONValue>(*states));
    next.bindings[index] = BrowserPageActionElementBinding{revisionID,
                                                           std::string(kElementPrefix) + std::to_string(index),
                                                           target,
                                                           *mainFrame,
                                                           resolved.accessibilityNodeID,
                                                           resolved.backendDOMNodeID,
                                                           resolved.role,
                                                           resolved.name,
                                                           BrowserPageActionElementResolutionKind::snapshotReference,
                                                           std::nullopt};
    auto line = stateLine(index, *element);
    if (!line) return std::unexpected(std::move(line.error()));
    next.lines[index] = std::move(*line);
  }
  const bool full = disableDiffing || previous == nullptr || previous->passive != next.passive;
  std::string text = full ? fullText(next) : differenceText(*previous, next);

  auto liveFrame = checkMainFrame(*mainFrame);
  if (!liveFrame) return std::unexpected(std::move(liveFrame.error()));
  next.frame = *liveFrame;
  for (auto& [index, binding] : next.bindings) binding.mainFrame = *liveFrame;
  revisions_.insert_or_assign(scope, std::move(next));
  nextIndex_ = counter;
  return text;
}

std::expected<std::int64_t, Failure> BrowserAXRevisionStore::registerSingleBinding(
    const BrowserAXScope& scope, BrowserPageActionElementBinding binding, std::vector<std::string> secondaryActions,
    BrowserProgramJSONValue valueEligibility) {
  const std::int64_t index = nextIndex_;
  if (index == kIndexMaximum) return std::unexpected(Failure::workerProtocolViolation("AX internal index overflow"));
  Revision single;
  single.frame = binding.mainFrame;
  single.bindings.emplace(index, std::move(binding));
  single.secondaryActions.emplace(index, std::move(secondaryActions));
  single.valueEligibility.emplace(index, std::move(valueEligibility));
  revisions_.insert_or_assign(scope, std::move(single));
  nextIndex_ = index + 1;
  return index;
}

const BrowserAXRevisionStore::Revision* BrowserAXRevisionStore::revision(const BrowserAXScope& scope) const {
  const auto found = revisions_.find(scope);
  return found == revisions_.end() ? nullptr : &found->second;
}

std::expected<BrowserPageActionElementBinding, Failure> BrowserAXRevisionStore::binding(const BrowserAXScope& scope,
                                                                                        std::int64_t index) const {
  const Revision* current = revision(scope);
  if (current == nullptr) return stale(std::string(kAXIndexStaleReason));
  const auto found = current->bindings.find(index);
  if (found == current->bindings.end()) return stale(std::string(kAXIndexStaleReason));
  return found->second;
}

std::expected<BrowserPageActionElementBinding, Failure> BrowserAXRevisionStore::valueSettingBinding(
    const BrowserAXScope& scope, std::int64_t index) const {
  auto bound = binding(scope, index);
  if (!bound) return bound;
  const auto& facts = revision(scope)->valueEligibility;
  const auto found = facts.find(index);
  auto eligible = checkAXValueEligibility(found == facts.end() ? std::nullopt
                                                               : std::optional<BrowserProgramJSONValue>(found->second));
  if (!eligible) return std::unexpected(std::move(eligible.error()));
  return bound;
}

std::expected<BrowserPageActionElementBinding, Failure> BrowserAXRevisionStore::secondaryActionBinding(
    const BrowserAXScope& scope, std::int64_t index, std::string_view action) const {
  auto bound = binding(scope, index);
  if (!bound) return bound;
  const auto& offered = revision(scope)->secondaryActions;
  const auto found = offered.find(index);
  const bool known = action == kAXExpandAction || action == kAXCollapseAction;
  if (!known || found == offered.end() || std::ranges::find(found->second, action) == found->second.end()) {
    return stale("AX-element-does-not-support-secondary-action-" + std::string(action));
  }
  return bound;
}

void BrowserAXRevisionStore::forgetScope(const BrowserAXScope& scope) { revisions_.erase(scope); }

void BrowserAXRevisionStore::discardTarget(const BrowserPageTarget& target) {
  discardTargets([&](const BrowserPageTarget& held) { return held == target; });
}

void BrowserAXRevisionStore::discardTargets(const std::function<bool(const BrowserPageTarget&)>& gone) {
  std::erase_if(revisions_, [&](const auto& entry) { return gone(entry.first.target); });
}

}  // namespace browser_provider
