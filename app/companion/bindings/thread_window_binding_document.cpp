#include "app/companion/bindings/thread_window_binding_document.hpp"

#include <cmath>
#include <limits>

#include "foundation/json/json_text.hpp"

namespace wayfern {

std::optional<foundation::Json> parseBindingDocument(std::string_view bytes) {
  auto document = foundation::readJson(bytes, {.maximumDepth = kMaximumBindingDocumentDepth,
                                               .duplicateMembers = foundation::DuplicateMemberPolicy::reject,
                                               .allowScalarTopLevel = false});
  if (!document || !document->ifObject()) return std::nullopt;
  return std::move(*document);
}

std::optional<std::uint32_t> decodeBindingSchemaHeader(const foundation::Json& document) {
  const foundation::Json* version = document.find("schemaVersion");
  if (version == nullptr) return std::nullopt;
  constexpr auto kMaximum = std::numeric_limits<std::uint32_t>::max();
  if (const auto* value = version->ifUnsignedInteger(); value != nullptr && *value <= kMaximum) {
    return static_cast<std::uint32_t>(*value);
  }
  if (const auto* value = version->ifInteger(); value != nullptr && *value >= 0 && *value <= kMaximum) {
    return static_cast<std::uint32_t>(*value);
  }
  // A number written as 3.0 or 3e0 still names a whole version.
  if (const auto* value = version->ifNumber();
      value != nullptr && *value >= 0 && *value <= kMaximum && std::trunc(*value) == *value) {
    return static_cast<std::uint32_t>(*value);
  }
  return std::nullopt;
}

std::optional<std::size_t> legacyBindingCount(const foundation::Json& document) {
  const foundation::Json* bindings = document.find("bindings");
  if (bindings == nullptr || bindings->ifArray() == nullptr) return std::nullopt;
  return bindings->ifArray()->size();
}

}  // namespace wayfern
