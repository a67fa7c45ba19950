#pragma once
// One frame's Accessibility.getFullAXTree nodes made canonical: validated strictly, ignored nodes
// dropped with their visible descendants hung under the nearest visible ancestor, parents taken from
// the child lists, a fixed set of properties kept, and the name, value and description of credential
// fields and of everything inside a sensitive node withheld. Indices are local to the result.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_model.hpp"

namespace browser_provider {

class BrowserAXCanonicalNormalizer {
 public:
  // `nodes` in reply order; `metadata` read for the frame's backend ids; `sourceKey` names the session the
  // frame was read through, `targetID` its child target when there is one. Fails with `pageSnapshotInvalid`
  // of "browser.ax.canonical".
  static std::expected<std::vector<BrowserAXCanonicalNode>, BrowserProgramFailure> normalize(
      std::span<const foundation::Json> nodes, const BrowserAXCanonicalDOMMetadata::ByBackendID& metadata,
      std::string_view sourceKey, const std::optional<std::string>& targetID, std::string_view frameID);

 private:
  struct Source;
  class Pass;
};

}  // namespace browser_provider
