#include "app/companion/model/binding/binding_case_object.hpp"

namespace wayfern {

std::expected<void, foundation::DecodingFailure> checkEmptyCasePayload(const foundation::TaggedCase& tagged) {
  auto payload = foundation::JsonObjectReader::of(*tagged.payload);
  if (!payload) return std::unexpected(foundation::insideKey(std::move(payload).error(), tagged.name));
  return {};
}

}  // namespace wayfern
