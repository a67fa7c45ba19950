#pragma once
// What a DOM capture records of a tab's frames and of the elements it saw, and what a later click or
// scroll at one of those elements needs to find it again.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/page_state/browser_page_revision.hpp"
#include "browser_provider/page_state/page_identity/browser_page_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

// `text` with "&", the double quote, "<" and ">" written as markup entities, as element lines show text.
std::string escapedMarkup(std::string_view text);

// One frame on the way from the main frame to an element's frame. A child frame records its parent and
// the client size of its owner element as captured; the main frame records neither.
struct BrowserDOMCUAFramePathEntry {
  std::string frameID;
  std::string loaderID;
  std::optional<std::string> parentID;
  std::optional<double> width;
  std::optional<double> height;
  friend bool operator==(const BrowserDOMCUAFramePathEntry&, const BrowserDOMCUAFramePathEntry&) = default;
};

struct BrowserDOMCUAFrameEntry {
  BrowserPageFrame frame;
  std::optional<std::string> parentID;
};

// Same frame, same document, same parent; a url change within one document is no change of the tree.
bool frameEntriesEqual(const BrowserDOMCUAFrameEntry& left, const BrowserDOMCUAFrameEntry& right);

// A tab's frames in depth-first order, the main frame first.
struct BrowserDOMCUAFrameTree {
  std::vector<BrowserDOMCUAFrameEntry> entries;
  friend bool operator==(const BrowserDOMCUAFrameTree& left, const BrowserDOMCUAFrameTree& right);
};

const BrowserDOMCUAFrameEntry* findEntry(std::string_view frameID, const BrowserDOMCUAFrameTree& tree);

// Why a frame's text stopped short. A page reports only the first two; the reader adds the others.
FOUNDATION_NAMED_ENUM(BrowserVisibleTextTruncationReason, characterLimit, elementLimit, frameLimit,
                      frameProjectionUnavailable)

// The reason whose raw value is `text`; nothing for any other string.
std::optional<BrowserVisibleTextTruncationReason> truncationReasonNamed(std::string_view text);

// One frame's visible blocks as the page script reported them and the projector checked them.
struct BrowserVisibleTextFrameProjection {
  BrowserPageFrame frame;
  std::string documentTitle;
  // {"x", "y", "width", "height", "scale"}: the part of the frame that was visible.
  foundation::JsonObject viewport;
  // Semantic objects {"frameId", "tagName", "text", "interactive", "attributes", "bounds"}, in page order.
  std::vector<BrowserVisibleTextCandidate> candidates;
  std::int64_t examinedCandidateCount = 0;
  std::int64_t serializedCharacters = 0;
  std::vector<BrowserVisibleTextTruncationReason> truncationReasons;
};

struct BrowserDOMCUAFrameCapture {
  BrowserVisibleTextFrameProjection projection;
  std::vector<BrowserDOMCUAFramePathEntry> path;
};

// One element a capture saw: its frame, that frame's document and visible rectangle then, the page-side
// reference ("node-" and a number) and the frames leading to it, the main frame first.
struct BrowserDOMCUAReference {
  BrowserPageTarget target;
  std::string frameID;
  std::string loaderID;
  std::string localReference;
  foundation::JsonObject viewport;
  std::vector<BrowserDOMCUAFramePathEntry> framePath;
};

// The reference of the element `localReference` of one frame capture.
BrowserDOMCUAReference domReferenceIn(const BrowserDOMCUAFrameCapture& capture, const BrowserPageTarget& target,
                                      std::string localReference);

}  // namespace browser_provider
