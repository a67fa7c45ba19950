#pragma once
// Joins the canonical documents of a tab's frames, in capture order (every frame after the frame that
// contains it), into one node list: each document's indices shifted to its place, the roots of a child
// frame's document hung under its owner element (the iframe) in the parent frame. A frame whose owner is
// not in the joined tree is left out with a warning.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_model.hpp"

namespace browser_provider {

class BrowserAXCanonicalCombiner {
 public:
  struct Combined {
    std::vector<BrowserAXCanonicalNode> nodes;
    std::vector<std::string> warnings;
    friend bool operator==(const Combined&, const Combined&) = default;
  };

  // Fails with `pageSnapshotInvalid` of "browser.ax.canonical.combine".
  static std::expected<Combined, BrowserProgramFailure> combine(const std::vector<BrowserAXCanonicalDocument>& documents);

 private:
  // A DOM node across targets: a backend id names a node only within its DevTools target.
  struct Owner {
    std::string target;
    std::int64_t backend = 0;
    friend bool operator==(const Owner&, const Owner&) = default;
  };
  struct OwnerHash {
    std::size_t operator()(const Owner& owner) const;
  };

  static std::expected<BrowserAXCanonicalProperties, BrowserProgramFailure> offsetRelatedIndices(
      const BrowserAXCanonicalProperties& properties, const BrowserAXCanonicalDocument& document, std::int64_t offset);
};

}  // namespace browser_provider
