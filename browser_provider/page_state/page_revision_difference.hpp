#pragma once
// The difference of a new inspection against the previous revision of the same document.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser_provider/page_state/browser_page_revision.hpp"

namespace browser_provider {

struct BrowserPageRevisionDifference {
  std::vector<foundation::Json> elements;             // added and changed, in capture order
  std::vector<std::string> removedElementReferences;  // in ordinal order
  // One per added or changed element, one per run of removed elements with consecutive ordinals.
  std::int64_t lineCount = 0;
};

BrowserPageRevisionDifference computeDifference(const BrowserPageRevisionState& previous,
                                                const std::unordered_map<std::string, BrowserPageRevisionNode>& nodes,
                                                const std::vector<std::string>& orderedIdentities);

// The semantic object with "elementRef" set, as a program receives a full element.
foundation::Json elementObject(const foundation::JsonObject& semanticObject, const std::string& elementReference);

}  // namespace browser_provider
