#include "app/shared_values/settings_revision.hpp"

#include <limits>

namespace wayfern {

std::expected<SettingsRevision, SettingsStoreFailure> SettingsRevision::advanced() const {
  if (rawValue == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(SettingsStoreFailure::revisionExhausted());
  }
  return SettingsRevision{rawValue + 1};
}

foundation::Json toJSON(const SettingsRevision& revision) {
  return foundation::JsonObjectWriter().set("rawValue", revision.rawValue).done();
}

foundation::Decoded<SettingsRevision> fromJSON(const foundation::Json& json, foundation::JsonTag<SettingsRevision>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(rawValue, reader.required<std::uint64_t>("rawValue"));
  return SettingsRevision{rawValue};
}

}  // namespace wayfern
