#include "foundation/json/tagged_variant.hpp"

#include <algorithm>

namespace foundation {

Decoded<TaggedCase> readTaggedCase(const Json& json, std::span<const std::string_view> caseNames) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  std::optional<TaggedCase> found;
  std::size_t count = 0;
  for (const auto& [name, payload] : reader.members()) {
    auto known = std::find(caseNames.begin(), caseNames.end(), name);
    if (known == caseNames.end()) continue;
    ++count;
    found = TaggedCase{*known, &payload};
  }
  if (count != 1) return std::unexpected(typeMismatch(std::string(kTaggedVariantKeyCountMessage)));
  return *found;
}

Decoded<const JsonObject*> readCaseObject(const TaggedCase& tagged) {
  auto reader = JsonObjectReader::of(*tagged.payload);
  if (!reader) return std::unexpected(insideKey(std::move(reader).error(), tagged.name));
  return &reader->members();
}

Json taggedCase(std::string_view caseName, Json payload) {
  JsonObject object;
  object.emplace(std::string(caseName), std::move(payload));
  return Json(std::move(object));
}

Json unlabelledPayload(Json payload) {
  JsonObject object;
  object.emplace(std::string(kUnlabelledPayloadKey), std::move(payload));
  return Json(std::move(object));
}

}  // namespace foundation
