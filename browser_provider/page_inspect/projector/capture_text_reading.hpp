#pragma once
// The two whole-page answers of a capture read from their checked texts into the members the projection
// reads and nothing more: the layout's other lists, the nodes' ignored reasons and name sources are passed
// over in the text, never built.
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider::page_inspect {

// The members of a DOMSnapshot.captureSnapshot answer the projection reads.
std::expected<foundation::Json, BrowserProgramFailure> readDOMSnapshotText(std::string_view text);

struct ReceivedAXNodes {
  std::vector<foundation::Json> unique;  // as uniqueAXNodes keeps them
  std::int64_t receivedCount = 0;
};

// The nodes of an Accessibility.getFullAXTree answer with the members the projection reads, each repeated
// one dropped. Repeats are compared whole, as they came: a node repeated with any member different is refused.
std::expected<ReceivedAXNodes, BrowserProgramFailure> readUniqueAXNodesText(std::string_view text);

}  // namespace browser_provider::page_inspect
