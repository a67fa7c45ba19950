#pragma once
// The records a Page.getFrameTree answer of one target holds for one frame id. The walk is iterative and
// bounded (nesting below 256, 100,000 frame ids, 4,096 children a node), so no answer can make it nest or
// grow past those limits, and it checks every node of the tree, also after a match.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

inline constexpr std::size_t kFrameRecordWalkDepthLimit = 256;  // depths 0 to 255
inline constexpr std::size_t kFrameRecordWalkMaximumFrames = 100'000;
inline constexpr std::size_t kFrameRecordWalkMaximumChildren = 4'096;

struct BrowserLocatorFrameRecord {
  std::string loaderID;
  std::optional<std::string> parentID;
  friend bool operator==(const BrowserLocatorFrameRecord&, const BrowserLocatorFrameRecord&) = default;
};

// Every record of `frameID` in the answer, in tree order.
std::expected<std::vector<BrowserLocatorFrameRecord>, BrowserProgramFailure> findFrameRecords(
    const foundation::Json& frameTreeAnswer, std::string_view frameID);

}  // namespace browser_provider
