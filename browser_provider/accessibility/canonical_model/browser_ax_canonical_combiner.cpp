#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_combiner.hpp"

#include <functional>
#include <string_view>
#include <unordered_map>

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

std::unexpected<Failure> combineInvalid(std::string evidence) {
  return std::unexpected(Failure::pageSnapshotInvalid("browser.ax.canonical.combine", std::move(evidence)));
}

std::int64_t countOf(const BrowserAXCanonicalDocument& document) {
  return static_cast<std::int64_t>(document.nodes.size());
}

}  // namespace

std::size_t BrowserAXCanonicalCombiner::OwnerHash::operator()(const Owner& owner) const {
  return std::hash<std::string>{}(owner.target) ^ (std::hash<std::int64_t>{}(owner.backend) * 0x9e3779b97f4a7c15ULL);
}

std::expected<BrowserAXCanonicalProperties, Failure> BrowserAXCanonicalCombiner::offsetRelatedIndices(
    const BrowserAXCanonicalProperties& properties, const BrowserAXCanonicalDocument& document, std::int64_t offset) {
  auto shifted = properties;
  for (auto& [propertyName, property] : shifted) {
    for (auto& related : property.relatedNodes) {
      if (related.targetIndex < -1 || related.targetIndex >= countOf(document)) {
        return combineInvalid("canonical-related-index-invalid");
      }
      if (related.targetIndex >= 0) related.targetIndex += offset;
    }
  }
  return shifted;
}

std::expected<BrowserAXCanonicalCombiner::Combined, Failure> BrowserAXCanonicalCombiner::combine(
    const std::vector<BrowserAXCanonicalDocument>& documents) {
  std::unordered_map<std::string_view, const BrowserAXCanonicalDocument*> byFrame;
  for (const auto& document : documents) {
    if (document.frameID.empty() || !byFrame.emplace(document.frameID, &document).second) {
      return combineInvalid("ambiguous-document-identity");
    }
  }
  Combined combined;
  std::unordered_map<Owner, std::int64_t, OwnerHash> owners;
  for (const auto& document : documents) {
    std::int64_t rootParent = -1;
    if (document.parentFrameID) {
      const auto parent = byFrame.find(*document.parentFrameID);
      const auto owner = parent != byFrame.end() && document.ownerBackendNodeID
                             ? owners.find(Owner{parent->second->sourceTargetID, *document.ownerBackendNodeID})
                             : owners.end();
      if (owner == owners.end()) {
        combined.warnings.push_back("Iframe " + document.frameID + " owner was not present in the accessibility tree");
        continue;
      }
      rootParent = owner->second;
    }
    if (combined.nodes.size() + document.nodes.size() > kBrowserAXCanonicalNodeBudget) {
      return combineInvalid("combined-node-budget-exceeded");
    }
    const auto offset = static_cast<std::int64_t>(combined.nodes.size());
    for (const auto& node : document.nodes) {
      if (node.frameID != document.frameID || node.parentIndex < -1 || node.parentIndex >= countOf(document)) {
        return combineInvalid("canonical-node-frame-or-parent-invalid");
      }
      auto properties = offsetRelatedIndices(node.properties, document, offset);
      if (!properties) return std::unexpected(properties.error());
      auto joined = node;
      joined.properties = std::move(*properties);
      joined.parentIndex = node.parentIndex == -1 ? rootParent : node.parentIndex + offset;
      if (node.backendDOMNodeID &&
          !owners.emplace(Owner{document.sourceTargetID, *node.backendDOMNodeID},
                          static_cast<std::int64_t>(combined.nodes.size()))
               .second) {
        return combineInvalid("ambiguous-target-backend-identity");
      }
      combined.nodes.push_back(std::move(joined));
    }
  }
  return combined;
}

}  // namespace browser_provider
