#include "browser_provider/locator/remote_object/resolved_object_id.hpp"

namespace browser_provider {

std::optional<std::string> resolvedObjectID(const BrowserProgramJSONValue& answer) {
  const auto* object = answer.find("object");
  const auto* objectID = object != nullptr && object->ifObject() != nullptr ? object->findString("objectId") : nullptr;
  if (objectID == nullptr || objectID->empty() || objectID->size() > kRemoteObjectIDMaximumBytes) return std::nullopt;
  return *objectID;
}

}  // namespace browser_provider
