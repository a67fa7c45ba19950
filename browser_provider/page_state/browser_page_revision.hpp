#pragma once
// The last inspection and the last visible-text read of a tab within one tool call. Elements seen again
// in the same document keep their element references (and, for inspections, their ordinals), and a
// repeated inspection may be returned as a difference or as unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser_provider/page_state/browser_page_snapshot_reference.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

// One element of an inspection as the projector offers it; `identity` is unique within a capture.
struct BrowserPageRevisionCandidate {
  std::string identity;
  BrowserPageNodeReference reference;
  foundation::JsonObject semanticObject;
};

struct BrowserPageRevisionNode {
  std::string elementReference;
  std::int64_t ordinal = 0;  // order of first sight within the revision chain
  BrowserPageNodeReference reference;
  foundation::JsonObject semanticObject;
};

struct BrowserPageRevisionState {
  std::string snapshotID;
  std::string frameID;
  std::string loaderID;
  std::string documentURL;
  std::unordered_map<std::string, BrowserPageRevisionNode> nodes;  // by identity
  std::vector<std::string> orderedIdentities;                      // capture order
  std::int64_t nextOrdinal = 0;
};

// Raw values are the case names.
FOUNDATION_NAMED_ENUM(BrowserPageRevisionProjectionMode, full, diff, unchanged)
FOUNDATION_NAMED_ENUM(BrowserPageFullReason, initialCapture, documentChanged, diffDisabled,
                      differenceLineBudgetExceeded, differenceNotEfficient)

struct BrowserPageRevisionProjection {
  std::string snapshotID;
  std::optional<std::string> baseSnapshotID;  // the tab's previous revision in this call, if any
  BrowserPageRevisionProjectionMode mode = BrowserPageRevisionProjectionMode::full;
  std::optional<BrowserPageFullReason> fullReason;  // only for full
  // Full: every element with "elementRef", in capture order. Otherwise the added and changed elements,
  // each also with "changeKind" ("added" or "changed").
  std::vector<foundation::Json> elements;
  std::vector<std::string> removedElementReferences;  // diff and unchanged only, in ordinal order
};

struct BrowserVisibleTextCandidate {
  std::string identity;
  BrowserVisibleTextNodeReference reference;
  foundation::JsonObject semanticObject;
};

struct BrowserVisibleTextRevisionNode {
  std::string elementReference;
  BrowserVisibleTextNodeReference reference;
  foundation::JsonObject semanticObject;
};

struct BrowserVisibleTextRevisionState {
  std::string snapshotID;
  BrowserPageFrame mainFrame;
  std::unordered_map<std::string, BrowserVisibleTextRevisionNode> nodes;  // by identity
};

// A visible-text read is always returned in full: its snapshot id and the elements in candidate order.
struct BrowserVisibleTextRegistration {
  std::string snapshotID;
  std::vector<foundation::Json> elements;
};

// Differences are offered only with at most this many lines and at least this many UTF-16 units saved.
inline constexpr std::int64_t kPageRevisionDifferenceLineBudget = 302;
inline constexpr std::int64_t kPageRevisionDifferenceMinimumSaving = 4000;

}  // namespace browser_provider
