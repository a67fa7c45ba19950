#include "app/shared_values/settings_revision.hpp"

#include <limits>

namespace wayfern {

std::expected<SettingsRevision, SettingsStoreFailure> SettingsRevision::advanced() const {
  if (rawValue == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(SettingsStoreFailure::revisionExhausted());
  }
  return SettingsRevision{rawValue + 1};
}

}  // namespace wayfern
