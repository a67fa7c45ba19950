#pragma once
// The frames from a tab's top document (first) to the frame a located element lives in (last). The
// session fields say how a frame was reached at capture and may be refreshed; they take no part in
// equality or the JSON form, so a binding approved earlier still equals one rebuilt later.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"

namespace browser_provider {

struct BrowserLocatorFrameScope {
  struct Entry {
    std::string frameID;
    std::string loaderID;
    std::optional<std::string> parentID;
    std::optional<std::int64_t> ownerBackendNodeID;
    std::optional<std::string> sessionID;
    std::optional<std::string> ownerSessionID;
    std::optional<std::string> attachmentID;
    std::optional<std::string> targetID;

    // {"targetId", "frameId", "loaderId", "parentId", "ownerBackendNodeId"}, absent values as null.
    foundation::Json jsonValue() const;

    friend bool operator==(const Entry& a, const Entry& b);
  };

  std::vector<Entry> entries;

  // One object per entry, in entry order.
  foundation::Json jsonValue() const;

  friend bool operator==(const BrowserLocatorFrameScope&, const BrowserLocatorFrameScope&) = default;
};

}  // namespace browser_provider
