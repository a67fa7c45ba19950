#pragma once
// One page snapshot of a tool call as later look-ups need it: the document it was taken of and its
// elements by element reference. Inspections and located elements make page snapshots, visible-text
// reads visible-text snapshots.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "browser_provider/page_state/page_identity/browser_page_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {

struct BrowserPageNodeReference {
  std::string accessibilityNodeID;
  std::optional<std::int64_t> backendDOMNodeID;  // absent for accessibility nodes without a DOM node
  std::string role;
  std::string name;

  friend bool operator==(const BrowserPageNodeReference&, const BrowserPageNodeReference&) = default;
};

struct BrowserPageSnapshotReference {
  std::string invocationID;
  BrowserPageTarget target;
  std::string frameID;
  std::string loaderID;
  std::string documentURL;
  std::unordered_map<std::string, BrowserPageNodeReference> nodes;  // by element reference
};

// A node of a visible-text read: its frame, that frame's document and the page script's own reference.
struct BrowserVisibleTextNodeReference {
  std::string frameID;
  std::string loaderID;
  std::string localReference;

  friend bool operator==(const BrowserVisibleTextNodeReference&, const BrowserVisibleTextNodeReference&) = default;
};

struct BrowserVisibleTextSnapshotReference {
  std::string invocationID;
  BrowserPageTarget target;
  BrowserPageFrame mainFrame;
  std::unordered_map<std::string, BrowserVisibleTextNodeReference> nodes;  // by element reference
};

}  // namespace browser_provider
