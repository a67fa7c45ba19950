#include "libs/signin_status/vodidud_login_snapshot.hpp"

#include "foundation/json/json_text.hpp"

namespace wayfern {

std::optional<VodiDUDLoginSnapshot> readVodiDUDLoginSnapshot(std::string_view line) {
  const auto document = foundation::readJson(line, {.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast});
  if (!document) return std::nullopt;
  auto snapshot = foundation::decodeJSON<VodiDUDLoginSnapshot>(*document);
  if (!snapshot) return std::nullopt;
  return std::move(*snapshot);
}

}  // namespace wayfern
