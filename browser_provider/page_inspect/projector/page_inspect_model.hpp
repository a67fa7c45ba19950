#pragma once
// The records one page inspection passes between its steps: the main-frame document of the DOM snapshot,
// layout boxes, the projected elements and what the capture left out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "browser_provider/page_state/browser_page_snapshot_reference.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

// Limits of one capture; none is configurable.
inline constexpr std::size_t kPageInspectMaximumStrings = 100'000;
inline constexpr std::size_t kPageInspectMaximumDocuments = 4'096;
inline constexpr std::size_t kPageInspectMaximumDOMNodes = 100'000;
inline constexpr std::size_t kPageInspectMaximumLayoutEntries = 100'000;
inline constexpr double kPageInspectMaximumCoordinate = 1'000'000'000.0;
inline constexpr std::size_t kPageInspectMaximumSourceNodes = 100'000;
inline constexpr std::size_t kPageInspectMaximumIdentifierBytes = 8'192;
inline constexpr std::size_t kPageInspectMaximumChildIDs = 100'000;
inline constexpr std::size_t kPageInspectMaximumProperties = 256;
inline constexpr std::size_t kPageInspectMaximumStateValueBytes = 256;
inline constexpr std::int64_t kPageInspectMaximumSiblingElements = 500;
inline constexpr std::int64_t kPageInspectMaximumTransportBytes = 917'504;

// The main-frame document of a DOM snapshot: the document object in the snapshot it was read from (valid
// as long as that snapshot), its URL and title.
struct PageInspectDocument {
  const foundation::JsonObject* raw = nullptr;
  std::string url;
  std::string title;
};

// A layout box in document CSS pixels.
struct PageInspectBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const PageInspectBounds&, const PageInspectBounds&) = default;
};

struct PageInspectNode {
  BrowserPageNodeReference reference;
  std::string role;  // "unknown" when the node has none
  std::string name;
  std::optional<std::string> valuePreview;
  std::vector<std::string> states;  // sorted, distinct
  std::optional<PageInspectBounds> bounds;
  BrowserProgramJSONValue valueEligibility;
};

// The input elements of the document whose values are never shown: those whose identifying attributes look
// like a credential or contact field, every input when the attributes cannot be read, and, when not even the
// elements can be told apart (`unknown`), every text-entry control.
struct PageInspectCredentialInputs {
  std::unordered_set<std::int64_t> backendDOMNodeIDs;
  bool unknown = false;
};

// What an element of a credential input shows of its texts: the input itself keeps its name (its label)
// but no value; the nodes inside it, which carry the value as their text, show neither.
enum class PageInspectWithholding { none, value, valueAndName };

FOUNDATION_NAMED_ENUM(PageInspectTruncationReason, siblingElementLimit, transportByteLimit)

// What a capture left out; a set ordered as the cases are declared, which is the order results list them in.
struct PageInspectTruncation {
  std::set<PageInspectTruncationReason> reasons;
};

}  // namespace browser_provider
