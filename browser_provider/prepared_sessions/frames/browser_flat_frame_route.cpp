#include "browser_provider/prepared_sessions/frames/browser_flat_frame_route.hpp"

#include <algorithm>
#include <vector>

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

std::unexpected<Failure> stale(std::string reason) {
  return std::unexpected(Failure::stalePageReference(std::move(reason)));
}

bool beforeDeadline(const CorvaneZurireviDebuggerPageSession& session) {
  return session.clock().now() < session.deadline();
}

const std::string* nonEmptyString(const foundation::Json& object, std::string_view key) {
  const auto* text = object.findString(key);
  return text != nullptr && !text->empty() ? text : nullptr;
}

// The first resolution of a session: flat sessions on, their subscription and root attachment noted,
// auto-attach of iframes on the root session.
std::expected<void, Failure> prepareFlatRouting(CorvaneZurireviDebuggerPageSession& session) {
  auto& connection = session.connection();
  const auto tabID = session.target().tabID;
  auto subscription = connection.prepareFlatSessions(tabID, session.deadline());
  if (!subscription) return std::unexpected(std::move(subscription.error()));
  session.flatSessionSubscriptionID = std::move(*subscription);
  auto snapshot = connection.flatSessionSnapshot(tabID, session.deadline());
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  session.flatAttachmentID = snapshot->attachmentID;
  auto attached = session.sendCommand("Target.setAutoAttach", flatAutoAttachParameters());
  if (!attached) return std::unexpected(std::move(attached.error()));
  return {};
}

// The child session's own root frame, when it is `frameID`; the child enabled first if it is new.
std::expected<std::optional<BrowserFlatFrameRoute>, Failure> candidateOf(
    CorvaneZurireviDebuggerPageSession& session, const DebuggerFlatSessionSnapshot::Child& child,
    std::string_view frameID, const std::string& attachmentID) {
  if (!session.initializedFlatSessions.contains(child.sessionID)) {
    for (const auto& [method, parameters] : {std::pair{"Page.enable", foundation::JsonObject{}},
                                             std::pair{"Target.setAutoAttach", flatAutoAttachParameters()}}) {
      auto sent = session.sendCommand(method, parameters, std::nullopt, {}, child.sessionID);
      if (!sent) return std::unexpected(std::move(sent.error()));
    }
    session.initializedFlatSessions.insert(child.sessionID);
  }
  auto tree = session.sendCommand("Page.getFrameTree", foundation::JsonObject{}, std::nullopt, {}, child.sessionID);
  if (!tree) return std::unexpected(std::move(tree.error()));
  const auto* frameTree = tree->find("frameTree");
  const auto* frame = frameTree != nullptr && frameTree->ifObject() != nullptr ? frameTree->find("frame") : nullptr;
  const auto* id = frame != nullptr && frame->ifObject() != nullptr ? nonEmptyString(*frame, "id") : nullptr;
  const auto* loader = id != nullptr ? nonEmptyString(*frame, "loaderId") : nullptr;
  const auto* parent = loader != nullptr ? nonEmptyString(*frame, "parentId") : nullptr;
  if (parent == nullptr) return stale("flat-frame-child-frame-tree-invalid");
  if (*id != frameID) return std::nullopt;
  return BrowserFlatFrameRoute{child.sessionID, child.targetID, *id, *loader, *parent, attachmentID};
}

bool listsRoute(const DebuggerFlatSessionSnapshot& snapshot, const BrowserFlatFrameRoute& route) {
  return snapshot.attachmentID == route.attachmentID &&
         std::ranges::any_of(snapshot.children, [&](const auto& child) {
           return child.sessionID == route.sessionID && child.targetID == route.targetID;
         });
}

}  // namespace

foundation::JsonObject flatAutoAttachParameters() {
  return foundation::JsonObject{
      {"autoAttach", true},
      {"waitForDebuggerOnStart", false},
      {"flatten", true},
      {"filter", foundation::JsonArray{foundation::JsonObject{{"type", "iframe"}, {"exclude", false}}}},
  };
}

std::expected<BrowserFlatFrameRoute, Failure> resolveFlatFrameRoute(CorvaneZurireviDebuggerPageSession& session,
                                                                    std::string_view frameID) {
  if (frameID.empty()) return stale("flat-frame-frame-id-empty");
  if (!session.flatSessionSubscriptionID) {
    if (auto prepared = prepareFlatRouting(session); !prepared) return std::unexpected(std::move(prepared.error()));
  }
  auto& connection = session.connection();
  const auto tabID = session.target().tabID;
  const auto snapshotNow = [&] { return connection.flatSessionSnapshot(tabID, session.deadline()); };
  while (true) {
    if (!beforeDeadline(session)) return stale("flat-frame-selected-frame-session-unavailable");
    auto snapshot = snapshotNow();
    if (!snapshot) return std::unexpected(std::move(snapshot.error()));
    if (session.flatAttachmentID != snapshot->attachmentID) return stale("flat-frame-attachment-changed");
    std::vector<BrowserFlatFrameRoute> candidates;
    for (const auto& child : snapshot->children) {
      auto candidate = candidateOf(session, child, frameID, snapshot->attachmentID);
      if (!candidate) return std::unexpected(std::move(candidate.error()));
      if (*candidate) candidates.push_back(std::move(**candidate));
    }
    if (candidates.size() > 1) return stale("flat-frame-frame-session-ambiguous");
    auto fresh = snapshotNow();
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    if (candidates.size() == 1) {
      if (!listsRoute(*fresh, candidates.front())) return stale("flat-frame-frame-session-changed");
      return std::move(candidates.front());
    }
    const bool allEnabled = std::ranges::all_of(
        fresh->children, [&](const auto& child) { return session.initializedFlatSessions.contains(child.sessionID); });
    if (allEnabled) {
      if (!session.flatSessionSubscriptionID) return stale("flat-frame-subscription-missing");
      auto event = connection.waitForDebuggerEvent(*session.flatSessionSubscriptionID, session.deadline());
      if (!event) return std::unexpected(std::move(event.error()));
      if (!*event) return stale("flat-frame-selected-frame-session-unavailable");
    }
  }
}

}  // namespace browser_provider
