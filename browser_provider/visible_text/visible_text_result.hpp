#pragma once
// The object page.visibleText answers with: the frames read, their blocks with element references, and
// what was left out and why.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"

namespace browser_provider {

inline constexpr std::int64_t kVisibleTextMaximumCharacters = 20'000;
inline constexpr std::int64_t kVisibleTextMaximumElements = 200;

// A child frame the tab's debugger session could not reach, and the failure's code.
struct BrowserVisibleTextUnavailableFrame {
  BrowserPageFrame frame;
  std::string reason;
};

struct BrowserVisibleTextReadOutcome {
  std::string snapshotID;
  std::vector<foundation::Json> elements;
  std::int64_t sourceFrameCount = 0;
  std::vector<BrowserVisibleTextFrameProjection> projections;  // the main frame's first
  std::vector<BrowserVisibleTextUnavailableFrame> unavailableFrames;
  std::set<BrowserVisibleTextTruncationReason> reasons;
};

foundation::JsonObject visibleTextResult(const BrowserPageTarget& target, const BrowserVisibleTextReadOutcome& read);
foundation::JsonObject visibleTextFrameObject(const BrowserVisibleTextFrameProjection& projection);
foundation::JsonArray visibleTextUncertainty(const std::set<BrowserVisibleTextTruncationReason>& reasons,
                                             std::size_t unavailableCount);

}  // namespace browser_provider
