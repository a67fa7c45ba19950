#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"

namespace browser_provider {

namespace {

template <class T>
foundation::Json valueOrNull(const std::optional<T>& value) {
  return value ? foundation::Json(*value) : foundation::Json(nullptr);
}

}  // namespace

foundation::Json BrowserLocatorFrameScope::Entry::jsonValue() const {
  return foundation::JsonObject{
      {"targetId", valueOrNull(targetID)},
      {"frameId", frameID},
      {"loaderId", loaderID},
      {"parentId", valueOrNull(parentID)},
      {"ownerBackendNodeId", valueOrNull(ownerBackendNodeID)},
  };
}

bool operator==(const BrowserLocatorFrameScope::Entry& a, const BrowserLocatorFrameScope::Entry& b) {
  return a.frameID == b.frameID && a.loaderID == b.loaderID && a.parentID == b.parentID &&
         a.ownerBackendNodeID == b.ownerBackendNodeID && a.targetID == b.targetID;
}

foundation::Json BrowserLocatorFrameScope::jsonValue() const {
  foundation::JsonArray rendered;
  rendered.reserve(entries.size());
  for (const Entry& entry : entries) rendered.push_back(entry.jsonValue());
  return rendered;
}

}  // namespace browser_provider
