#include "browser_provider/page_session/flat_sessions/debugger_flat_session_registry.hpp"

#include <deque>

#include "browser_provider/values/identifier/bounded_identifier.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kAttached = "Target.attachedToTarget";
constexpr std::string_view kDetached = "Target.detachedFromTarget";

std::unexpected<BrowserProgramFailure> refused(std::string evidence) {
  return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("debugger.flatSession", std::move(evidence)));
}

}  // namespace

BrowserProgramJSONValue toJSON(const DebuggerFlatSessionSnapshot& snapshot) {
  JsonArray children;
  children.reserve(snapshot.children.size());
  for (const auto& child : snapshot.children) {
    JsonObject object{{"sessionId", child.sessionID}, {"targetId", child.targetID}};
    if (child.parentSessionID) object.emplace("parentSessionId", *child.parentSessionID);
    children.emplace_back(std::move(object));
  }
  return JsonObject{{"attachmentId", snapshot.attachmentID}, {"children", std::move(children)}};
}

std::expected<std::optional<std::string>, BrowserProgramFailure> decodeDebuggerSourceSessionID(
    const Json* value, std::string_view method) {
  if (value == nullptr) return std::nullopt;
  const std::string* text = boundedIdentifierText(*value);
  if (text == nullptr) {
    return std::unexpected(
        BrowserProgramFailure::zurireviResponseInvalid(std::string(method), "debugger-source-session-invalid"));
  }
  return *text;
}

DebuggerFlatSessionRegistry::DebuggerFlatSessionRegistry()
    : DebuggerFlatSessionRegistry([] { return foundation::Uuid::random().text(); }) {}

DebuggerFlatSessionRegistry::DebuggerFlatSessionRegistry(AttachmentIDSource attachmentIDs)
    : attachmentIDSource_(std::move(attachmentIDs)) {}

void DebuggerFlatSessionRegistry::recordRootAttachment(std::int64_t tabID) {
  roots_[tabID].clear();
  attachmentIDs_[tabID] = attachmentIDSource_();
  prepared_.erase(tabID);
  detachReasons_.erase(tabID);
}

std::expected<void, BrowserProgramFailure> DebuggerFlatSessionRegistry::markTabPrepared(std::int64_t tabID) {
  if (!roots_.contains(tabID)) return refused("flat-session-root-not-attached");
  enabled_ = true;
  prepared_.insert(tabID);
  return {};
}

void DebuggerFlatSessionRegistry::recordRootDetachment(std::int64_t tabID, std::string reason) {
  detachReasons_[tabID] = std::move(reason);
  forgetRoot(tabID);
}

void DebuggerFlatSessionRegistry::forgetRoot(std::int64_t tabID) {
  roots_.erase(tabID);
  attachmentIDs_.erase(tabID);
  prepared_.erase(tabID);
}

bool DebuggerFlatSessionRegistry::isPrepared(std::int64_t tabID) const {
  return prepared_.contains(tabID) && roots_.contains(tabID) && attachmentIDs_.contains(tabID);
}

std::expected<void, BrowserProgramFailure> DebuggerFlatSessionRegistry::handleTargetEvent(
    std::int64_t tabID, const std::optional<std::string>& sourceSessionID, std::string_view method,
    const JsonObject& parameters) {
  const auto root = roots_.find(tabID);
  if (!enabled_ || !prepared_.contains(tabID) || root == roots_.end() || (method != kAttached && method != kDetached)) {
    return {};
  }
  Children& children = root->second;
  if (sourceSessionID && !children.contains(*sourceSessionID)) return refused("flat-session-parent-not-owned");
  auto session = decodeDebuggerSourceSessionID(foundation::findMember(parameters, "sessionId"), method);
  if (!session) return std::unexpected(std::move(session).error());
  if (!*session) return refused("flat-session-child-missing");
  if (method == kAttached) return attach(children, sourceSessionID, std::move(**session), method, parameters);
  return detach(children, sourceSessionID, **session);
}

std::expected<void, BrowserProgramFailure> DebuggerFlatSessionRegistry::attach(
    Children& children, const std::optional<std::string>& source, std::string session, std::string_view method,
    const JsonObject& parameters) {
  const Json* targetInfo = foundation::findMember(parameters, "targetInfo");
  if (targetInfo == nullptr || targetInfo->ifObject() == nullptr) return refused("flat-session-target-invalid");
  auto target = decodeDebuggerSourceSessionID(targetInfo->find("targetId"), method);
  if (!target) return std::unexpected(std::move(target).error());
  if (!*target || source == session) return refused("flat-session-target-invalid");
  Child child{source, std::move(**target)};
  if (const auto known = children.find(session); known != children.end()) {
    // The same attach reported again is no news; the same session with another parent or target is.
    if (known->second == child) return {};
    return refused("flat-session-identity-conflict");
  }
  if (children.size() >= kMaximumChildrenPerTab) return refused("flat-session-limit");
  children.emplace(std::move(session), std::move(child));
  return {};
}

std::expected<void, BrowserProgramFailure> DebuggerFlatSessionRegistry::detach(
    Children& children, const std::optional<std::string>& source, const std::string& session) {
  const auto child = children.find(session);
  if (child == children.end()) return {};
  if (child->second.parentSessionID != source) return refused("flat-session-detach-parent-mismatch");
  // The child and every descendant go: breadth first through the children of each removed session.
  std::multimap<std::string_view, std::string_view> byParent;
  for (const auto& [id, entry] : children) {
    if (entry.parentSessionID) byParent.emplace(*entry.parentSessionID, id);
  }
  std::set<std::string, std::less<>> removed{session};
  std::deque<std::string_view> pending{session};
  while (!pending.empty()) {
    const auto [first, last] = byParent.equal_range(pending.front());
    pending.pop_front();
    for (auto it = first; it != last; ++it) {
      if (removed.emplace(it->second).second) pending.push_back(it->second);
    }
  }
  for (const auto& id : removed) children.erase(id);
  return {};
}

std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> DebuggerFlatSessionRegistry::snapshot(
    std::int64_t tabID) const {
  if (!isPrepared(tabID)) {
    const auto reason = detachReasons_.find(tabID);
    return refused(reason != detachReasons_.end() ? "flat-session-root-not-prepared:" + reason->second
                                                  : "flat-session-root-not-prepared");
  }
  DebuggerFlatSessionSnapshot snapshot{attachmentIDs_.at(tabID), {}};
  // The map keeps its children in ascending session id order, the order the snapshot promises.
  for (const auto& [id, child] : roots_.at(tabID)) snapshot.children.push_back({id, child.parentSessionID, child.targetID});
  return snapshot;
}

std::expected<void, BrowserProgramFailure> DebuggerFlatSessionRegistry::authorizeSessionCommand(const Json& target) const {
  const JsonObject* object = target.ifObject();
  const bool onlyKnownKeys =
      object != nullptr && object->size() == (object->contains("sessionId") ? 2U : 1U) && object->contains("tabId");
  const auto tabID = onlyKnownKeys ? integerValue(object->at("tabId")) : std::nullopt;
  if (!tabID || *tabID < 1) return refused("debugger-target-invalid");
  auto session = decodeDebuggerSourceSessionID(foundation::findMember(*object, "sessionId"), "debugger.sendCommand");
  if (!session) return std::unexpected(std::move(session).error());
  if (!*session) return {};
  if (!enabled_ || !prepared_.contains(*tabID)) return refused("flat-session-capability-unverified");
  const auto root = roots_.find(*tabID);
  if (root == roots_.end() || !root->second.contains(**session)) return refused("flat-session-not-owned-or-stale");
  return {};
}

}  // namespace browser_provider
