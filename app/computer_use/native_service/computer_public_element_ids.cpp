#include "app/computer_use/native_service/computer_public_element_ids.hpp"

namespace wayfern {

foundation::Json rewritePublicElementIDs(const foundation::Json& value, const ComputerPublicElementIDs& publicIDs,
                                         const std::optional<std::string>& replacement, bool dropUnmapped) {
  if (const auto* array = value.ifArray()) {
    foundation::JsonArray rewritten;
    rewritten.reserve(array->size());
    for (const auto& element : *array) rewritten.push_back(rewritePublicElementIDs(element, publicIDs, replacement, dropUnmapped));
    return foundation::Json(std::move(rewritten));
  }
  const auto* object = value.ifObject();
  if (object == nullptr) return value;
  foundation::JsonObject rewritten;
  for (const auto& [key, member] : *object) {
    const auto* text = member.ifString();
    if ((key == "id" || key == "elementId") && text != nullptr) {
      if (replacement) {
        rewritten.emplace(key, *replacement);
      } else if (const auto mapped = publicIDs.find(*text); mapped != publicIDs.end()) {
        rewritten.emplace(key, mapped->second);
      } else if (!dropUnmapped) {
        rewritten.emplace(key, member);
      }
      continue;
    }
    rewritten.emplace(key, rewritePublicElementIDs(member, publicIDs, replacement, dropUnmapped));
  }
  return foundation::Json(std::move(rewritten));
}

}  // namespace wayfern
