#pragma once
// The DOM node ids a program is handed for the elements of a tab's DOM capture, kept per browser session and
// tab across tool calls. Ids stay with their elements while the main-frame document lasts and are never
// handed out again in it; a new document starts the numbering again at "1". Used only from the service's
// calls, one at a time, so it has no lock. Closed tabs and dropped connections do not leave it yet.
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// Past this many identities in one document, those the latest registration did not see are forgotten.
inline constexpr std::size_t kDOMCUAPublicIDsMaximum = 5'000;

class BrowserDOMCUAReferenceStore {
 public:
  // Numbers the captures' candidates (main frame first) and makes them the only ones the key resolves;
  // each candidate comes back with its "node_id". A failed registration changes nothing.
  std::expected<foundation::JsonArray, BrowserProgramFailure> registerCaptures(
      const std::string& sessionID, const BrowserPageTarget& target,
      const std::vector<BrowserDOMCUAFrameCapture>& captures);

  // The key's ids resolve nothing until the next registration; numbering and known identities stay.
  void forgetNodes(const std::string& sessionID, const BrowserPageTarget& target);

  // The element `nodeID` names in the key's latest registration; `stalePageReference` when none.
  std::expected<BrowserDOMCUAReference, BrowserProgramFailure> resolveNode(std::string_view sessionID,
                                                                           const BrowserPageTarget& target,
                                                                           std::string_view nodeID) const;

 private:
  // The element within its frame's document.
  using NodeIdentity = std::tuple<std::string, std::string, std::string>;
  struct Revision {
    std::string frameID;
    std::string loaderID;
    std::int64_t nextID = 1;
    std::map<NodeIdentity, std::string> publicIDs;
    std::unordered_map<std::string, BrowserDOMCUAReference> nodes;
  };
  struct Key {
    std::string sessionID;
    BrowserPageTarget target;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };

  std::unordered_map<Key, Revision, KeyHash> revisions_;
};

}  // namespace browser_provider
