#pragma once
// The form of a marketplace being added, and the request values an add takes from it. Nothing is trimmed.
#include <optional>
#include <string>
#include <vector>

#include "foundation/text/uuid.hpp"

namespace wayfern {

struct SettingsPluginMarketplaceDraft {
  foundation::Uuid id = foundation::Uuid::random();  // fixed; each new draft gets a fresh one
  std::string source;                                // required
  std::string refName;                               // empty: none
  std::string sparsePathsText;                       // one path a line; empty: none

  // `refName` when not empty.
  std::optional<std::string> requestRefName() const;
  // The lines of `sparsePathsText` that are not empty, unchanged (commas are ordinary characters).
  std::vector<std::string> requestSparsePaths() const;

  friend bool operator==(const SettingsPluginMarketplaceDraft&, const SettingsPluginMarketplaceDraft&) = default;
};

}  // namespace wayfern
