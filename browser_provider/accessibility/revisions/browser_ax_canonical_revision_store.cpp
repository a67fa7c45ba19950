#include "browser_provider/accessibility/revisions/browser_ax_canonical_revision_store.hpp"

#include <algorithm>
#include <set>

#include "browser_provider/accessibility/value_eligibility/ax_value_eligibility.hpp"
#include "browser_provider/values/failure/browser_program_resource.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kTokenPrefix = "ax-capture-";

std::unexpected<Failure> refused(std::string_view reason) {
  return std::unexpected(Failure::stalePageReference(std::string(reason)));
}

void appendPart(std::string& key, std::string_view part) {
  key += std::to_string(part.size());
  key += ':';
  key += part;
}

// The path's last frame was read where the node says it was (both the tab's own session: no target id).
bool pathEndsAtNodeSource(const BrowserLocatorFrameScope& path, const BrowserAXCanonicalNode& node) {
  if (path.entries.empty()) return !node.targetID.has_value();
  return path.entries.back().targetID == node.targetID;
}

std::expected<void, Failure> checkScope(std::string_view sessionID, const BrowserAXCanonicalReadResult& read) {
  if (sessionID.empty() || read.capture.tabID != read.target.tabID || read.topology.frames().empty() ||
      read.capture.nodes.size() > kBrowserAXCanonicalNodeBudget) {
    return refused("canonical-AX-capture-scope-invalid");
  }
  return {};
}

std::expected<void, Failure> checkTopology(const BrowserAXCanonicalReadResult& read) {
  std::set<std::string, std::less<>> topologyFrames;
  const BrowserAXFrameSource* root = nullptr;
  std::size_t roots = 0;
  for (const auto& frame : read.topology.frames()) {
    if (!topologyFrames.insert(frame.frameID).second) return refused("canonical-AX-capture-topology-invalid");
    if (frame.parentFrameID) continue;
    if (roots++ == 0) root = &frame;
  }
  std::set<std::string, std::less<>> capturedFrames;
  for (const auto& entry : read.frames.entries) capturedFrames.insert(entry.frame.frameID);
  if (roots != 1 || root->source.tabID() != read.capture.tabID || topologyFrames != capturedFrames) {
    return refused("canonical-AX-capture-topology-invalid");
  }
  return {};
}

// Each node under its identity key, every node's frame in the topology and read where its path says.
std::expected<std::unordered_map<std::string, std::size_t>, Failure> nodeIdentities(
    const BrowserAXCanonicalReadResult& read) {
  std::unordered_map<std::string, std::size_t> identities;
  std::set<std::string, std::less<>> nodeIDs;
  std::unordered_map<std::string, BrowserLocatorFrameScope> paths;  // by frame id: many nodes share a frame
  identities.reserve(read.capture.nodes.size());
  for (std::size_t position = 0; position < read.capture.nodes.size(); ++position) {
    const auto& node = read.capture.nodes[position];
    std::string key = axCanonicalIdentityKey(read.capture.tabID, node);
    if (node.nodeID.empty() || !nodeIDs.insert(node.nodeID).second || identities.contains(key) ||
        read.topology.frameSource(node.frameID) == nullptr) {
      return refused("canonical-AX-capture-node-scope-or-identity-invalid");
    }
    auto path = paths.find(node.frameID);
    if (path == paths.end()) {
      auto computed = read.topology.frameScope(node.frameID);
      if (!computed) return std::unexpected(std::move(computed.error()));
      path = paths.emplace(node.frameID, std::move(*computed)).first;
    }
    if (!pathEndsAtNodeSource(path->second, node)) return refused("canonical-AX-capture-node-source-mismatch");
    identities.emplace(std::move(key), position);
  }
  return identities;
}

}  // namespace

std::string axCanonicalIdentityKey(std::int64_t tabID, const BrowserAXCanonicalNode& node) {
  std::string key;
  appendPart(key, std::to_string(tabID));
  key += '|';
  appendPart(key, node.targetID.value_or(""));
  key += '|';
  appendPart(key, node.backendDOMNodeID ? std::to_string(*node.backendDOMNodeID) : node.nodeID);
  return key;
}

std::expected<std::string, Failure> axCanonicalDocumentKey(const BrowserAXCaptureTopology& topology,
                                                           const BrowserPageTarget& target) {
  std::vector<const BrowserAXFrameSource*> frames;
  for (const auto& frame : topology.frames()) frames.push_back(&frame);
  std::ranges::sort(frames, {}, &BrowserAXFrameSource::frameID);
  JsonArray paths;
  for (const auto* frame : frames) {
    auto path = topology.frameScope(frame->frameID);
    if (!path) return std::unexpected(std::move(path.error()));
    paths.push_back(path->jsonValue());
  }
  auto text = encodedData(Json(JsonObject{{"frames", Json(std::move(paths))}, {"target", target.jsonValue()}}));
  if (!text) return std::unexpected(Failure::workerProtocolViolation("canonical AX document key not encodable"));
  return std::move(*text);
}

std::expected<BrowserAXCanonicalRevisionStore::Staged, Failure> BrowserAXCanonicalRevisionStore::stage(
    std::string_view sessionID, std::string_view invocationID, BrowserAXCanonicalReadResult read) {
  if (auto scoped = checkScope(sessionID, read); !scoped) return std::unexpected(std::move(scoped.error()));
  if (auto sound = checkTopology(read); !sound) return std::unexpected(std::move(sound.error()));
  if (pending_.size() >= kAXCanonicalPendingMaximum) return refused("canonical-AX-pending-budget-exceeded");
  auto identities = nodeIdentities(read);
  if (!identities) return std::unexpected(std::move(identities.error()));
  auto documentKey = axCanonicalDocumentKey(read.topology, read.target);
  if (!documentKey) return std::unexpected(std::move(documentKey.error()));

  std::string token(kTokenPrefix);
  token += foundation::Uuid::random().lowercaseText();
  BrowserProgramJSONValue result(JsonObject{
      {"captureToken", Json(token)}, {"capture", read.capture.jsonValue()}, {"documentKey", Json(*documentKey)}});
  // Measured before filing: a result the program can never receive must leave no candidate behind.
  const auto encoded = encodedData(result);
  if (!encoded) return std::unexpected(Failure::workerProtocolViolation("canonical AX capture not encodable"));
  if (encoded->size() > kAXCanonicalStageResultBytesMaximum) {
    return std::unexpected(
        Failure::resourceLimit(BrowserProgramResource::pageInspectTransportBytes, kAXCanonicalStageResultBytesMaximum));
  }
  BrowserAXScope scope{std::string(sessionID), read.target};
  pending_.emplace(token,
                   Candidate{std::move(scope), std::move(read), std::move(*identities), std::string(invocationID)});
  return Staged{std::move(token), std::move(result)};
}

std::optional<BrowserAXCanonicalRevisionStore::Candidate> BrowserAXCanonicalRevisionStore::takePending(
    std::string_view token, const BrowserAXScope& scope) {
  const auto found = pending_.find(std::string(token));
  if (found == pending_.end() || !(found->second.scope == scope)) return std::nullopt;
  Candidate candidate = std::move(found->second);
  pending_.erase(found);
  return candidate;
}

void BrowserAXCanonicalRevisionStore::activate(const BrowserAXScope& scope, std::string token, Candidate candidate) {
  active_.insert_or_assign(scope, Active{std::move(token), std::move(candidate)});
}

bool BrowserAXCanonicalRevisionStore::discardPending(std::string_view token, const BrowserAXScope& scope) {
  return takePending(token, scope).has_value();
}

void BrowserAXCanonicalRevisionStore::discardTarget(const BrowserPageTarget& target) {
  discardTargets([&](const BrowserPageTarget& held) { return held == target; });
}

void BrowserAXCanonicalRevisionStore::discardTargets(const std::function<bool(const BrowserPageTarget&)>& gone) {
  std::erase_if(pending_, [&](const auto& entry) { return gone(entry.second.scope.target); });
  std::erase_if(active_, [&](const auto& entry) { return gone(entry.first.target); });
}

void BrowserAXCanonicalRevisionStore::discardRun(std::string_view invocationID) {
  std::erase_if(pending_, [&](const auto& entry) { return entry.second.invocationID == invocationID; });
}

std::expected<BrowserAXCanonicalRevisionStore::ResolvedNode, Failure>
BrowserAXCanonicalRevisionStore::resolveActiveNode(const BrowserAXScope& scope, std::string_view token,
                                                   std::string_view identity) const {
  const auto active = active_.find(scope);
  if (active == active_.end() || active->second.token != token) {
    return refused("canonical-AX-active-capture-or-identity-mismatch");
  }
  const Candidate& candidate = active->second.candidate;
  const auto found = candidate.identities.find(std::string(identity));
  if (found == candidate.identities.end()) return refused("canonical-AX-active-capture-or-identity-mismatch");
  const BrowserAXCanonicalNode& node = candidate.read.capture.nodes[found->second];
  const BrowserAXFrameSource* source = candidate.read.topology.frameSource(node.frameID);
  if (source == nullptr) return refused("canonical-AX-active-capture-or-identity-mismatch");
  auto path = candidate.read.topology.frameScope(node.frameID);
  if (!path) return std::unexpected(std::move(path.error()));
  if (!pathEndsAtNodeSource(*path, node)) return refused("canonical-AX-active-node-source-mismatch");
  const BrowserDOMCUAFrameEntry* entry = findEntry(node.frameID, candidate.read.frames);
  if (entry == nullptr || entry->frame.loaderID != source->loaderID ||
      entry->frame.isMain != !source->parentFrameID.has_value()) {
    return refused("canonical-AX-active-frame-topology-mismatch");
  }
  return ResolvedNode{&node, entry->frame};
}

std::expected<BrowserAXCanonicalRevisionStore::ResolvedNode, Failure>
BrowserAXCanonicalRevisionStore::mainFrameActionNode(const BrowserAXScope& scope, std::string_view token,
                                                     std::string_view identity) const {
  auto resolved = resolveActiveNode(scope, token, identity);
  if (!resolved) return resolved;
  const BrowserAXCanonicalNode& node = *resolved->node;
  if (node.targetID || !resolved->frame.isMain) return refused("canonical-AX-child-frame-action-routing-unsupported");
  if (!node.accessibilityNodeID || node.accessibilityNodeID->empty() || !node.backendDOMNodeID ||
      *node.backendDOMNodeID < 1 || node.role.ifString() == nullptr) {
    return refused("canonical-AX-node-not-actionable");
  }
  return resolved;
}

std::expected<BrowserPageActionElementBinding, Failure> BrowserAXCanonicalRevisionStore::actionBinding(
    const BrowserAXScope& scope, std::string_view token, std::string_view identity,
    std::optional<bool> valueSettable) const {
  auto resolved = mainFrameActionNode(scope, token, identity);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const BrowserAXCanonicalNode& node = *resolved->node;
  const std::string& role = *node.role.ifString();
  if (valueSettable == false) return refused("canonical-AX-renderer-value-not-settable");
  if (valueSettable == true) {
    const std::string* tagName = node.dom.findString("tagName");
    const auto facts = axValueSettability(
        role, tagName == nullptr ? std::nullopt : std::optional<std::string>(*tagName),
        devToolsPropertyList(node.properties),
        node.chromeRole.isNull() ? std::nullopt : std::optional<BrowserProgramJSONValue>(node.chromeRole));
    if (auto eligible = checkAXValueEligibility(facts); !eligible) return std::unexpected(std::move(eligible.error()));
  }
  const std::string* name = node.name.ifString();
  return BrowserPageActionElementBinding{std::string(token),
                                         std::string(identity),
                                         scope.target,
                                         resolved->frame.document(),
                                         *node.accessibilityNodeID,
                                         *node.backendDOMNodeID,
                                         role,
                                         name == nullptr ? std::string() : *name,
                                         BrowserPageActionElementResolutionKind::snapshotReference,
                                         std::nullopt};
}

std::expected<std::vector<std::string>, Failure> BrowserAXCanonicalRevisionStore::secondaryActions(
    const BrowserAXScope& scope, std::string_view token, std::string_view identity) const {
  auto resolved = mainFrameActionNode(scope, token, identity);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const auto expanded = resolved->node->properties.find("expanded");
  if (expanded == resolved->node->properties.end()) return std::vector<std::string>{};
  const bool* state = expanded->second.value.ifBool();
  if (state == nullptr) return std::vector<std::string>{};
  return std::vector<std::string>{std::string(*state ? kAXCollapseAction : kAXExpandAction)};
}

std::expected<BrowserAXCanonicalRevisionStore::FrameIdentity, Failure> BrowserAXCanonicalRevisionStore::frameIdentity(
    const BrowserAXScope& scope, std::string_view token, std::string_view identity) const {
  auto resolved = resolveActiveNode(scope, token, identity);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const BrowserAXCanonicalNode& node = *resolved->node;
  if (!node.backendDOMNodeID || *node.backendDOMNodeID < 1 || !node.accessibilityNodeID) {
    return refused("canonical-AX-frame-node-not-actionable");
  }
  const Candidate& candidate = active_.find(scope)->second.candidate;
  auto path = candidate.read.topology.frameScope(node.frameID);
  if (!path) return std::unexpected(std::move(path.error()));
  if (path->entries.empty() || path->entries.front().parentID || path->entries.back().targetID != node.targetID) {
    return refused("canonical-AX-frame-node-source-mismatch");
  }
  return FrameIdentity{node, candidate.read.topology, std::move(*path),
                       candidate.read.frames.entries.front().frame.document()};
}

}  // namespace browser_provider
