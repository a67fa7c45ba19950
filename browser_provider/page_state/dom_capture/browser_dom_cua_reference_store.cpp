#include "browser_provider/page_state/dom_capture/browser_dom_cua_reference_store.hpp"

#include <functional>
#include <set>

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

std::unexpected<Failure> registrationFailure(std::string evidence) {
  return std::unexpected(Failure::pageSnapshotInvalid("browser.page.domCUA", std::move(evidence)));
}

// The capture's path leads from the main frame to the frame it captured.
bool pathLeadsToCapture(const BrowserDOMCUAFrameCapture& capture, const std::string& mainFrameID) {
  const auto& frame = capture.projection.frame;
  return !capture.path.empty() && capture.path.back().frameID == frame.frameID &&
         capture.path.back().loaderID == frame.loaderID && capture.path.front().frameID == mainFrameID;
}

}  // namespace

std::size_t BrowserDOMCUAReferenceStore::KeyHash::operator()(const Key& key) const noexcept {
  return std::hash<std::string>{}(key.sessionID) ^ (std::hash<BrowserPageTarget>{}(key.target) << 1U);
}

std::expected<foundation::JsonArray, Failure> BrowserDOMCUAReferenceStore::registerCaptures(
    const std::string& sessionID, const BrowserPageTarget& target,
    const std::vector<BrowserDOMCUAFrameCapture>& captures) {
  if (captures.empty() || !captures.front().projection.frame.isMain) {
    return registrationFailure("child-frame-dom-cua-target-routing-unverified");
  }
  const auto& document = captures.front().projection.frame;
  const Key key{sessionID, target};
  Revision revision{document.frameID, document.loaderID, 1, {}, {}};
  if (const auto existing = revisions_.find(key);
      existing != revisions_.end() && existing->second.frameID == document.frameID &&
      existing->second.loaderID == document.loaderID) {
    revision.nextID = existing->second.nextID;
    revision.publicIDs = existing->second.publicIDs;
  }
  std::set<NodeIdentity> seen;
  foundation::JsonArray elements;
  for (const auto& capture : captures) {
    if (!pathLeadsToCapture(capture, document.frameID)) {
      return registrationFailure("child-frame-dom-cua-target-routing-unverified");
    }
    const auto& frame = capture.projection.frame;
    for (const auto& candidate : capture.projection.candidates) {
      const auto& reference = candidate.reference;
      const auto interactive = candidate.semanticObject.find("interactive");
      if (reference.frameID != frame.frameID || reference.loaderID != frame.loaderID ||
          interactive == candidate.semanticObject.end() || interactive->second != foundation::Json(true)) {
        return registrationFailure("invalid-node-identity");
      }
      NodeIdentity identity{frame.frameID, frame.loaderID, reference.localReference};
      if (!seen.insert(identity).second) return registrationFailure("invalid-node-identity");
      auto [entry, added] = revision.publicIDs.try_emplace(std::move(identity), std::to_string(revision.nextID));
      if (added) ++revision.nextID;
      revision.nodes.insert_or_assign(entry->second, domReferenceIn(capture, target, reference.localReference));
      auto element = candidate.semanticObject;
      element.insert_or_assign("node_id", entry->second);
      elements.emplace_back(std::move(element));
    }
  }
  // Ids are never handed out twice in one document, so a program's kept id cannot come to name another
  // element: the bound drops the identities this read no longer saw, and numbering goes on.
  if (revision.publicIDs.size() > kDOMCUAPublicIDsMaximum) {
    std::erase_if(revision.publicIDs, [&](const auto& entry) { return !seen.contains(entry.first); });
  }
  revisions_.insert_or_assign(key, std::move(revision));
  return elements;
}

void BrowserDOMCUAReferenceStore::forgetNodes(const std::string& sessionID, const BrowserPageTarget& target) {
  if (const auto revision = revisions_.find(Key{sessionID, target}); revision != revisions_.end()) {
    revision->second.nodes.clear();
  }
}

std::expected<BrowserDOMCUAReference, Failure> BrowserDOMCUAReferenceStore::resolveNode(
    std::string_view sessionID, const BrowserPageTarget& target, std::string_view nodeID) const {
  const auto revision = revisions_.find(Key{std::string(sessionID), target});
  if (revision != revisions_.end()) {
    if (const auto node = revision->second.nodes.find(std::string(nodeID)); node != revision->second.nodes.end()) {
      return node->second;
    }
  }
  return std::unexpected(Failure::stalePageReference("DOM node " + std::string(nodeID) + " is stale or missing"));
}

}  // namespace browser_provider
