#include "app/home_settings/mascot_appearance_catalog/home_mascot_appearance_list.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

namespace wayfern {

std::string HomeMascotAppearanceListFailure::describe() const {
  if (kind == Case::invalidCount) return fmt::format("invalidCount({}, {})", found, expected);
  return fmt::format("duplicateAppearance({})", appearanceID ? appearanceID->rawValue() : std::string());
}

std::expected<HomeMascotAppearanceList, HomeMascotAppearanceListFailure> HomeMascotAppearanceList::make(
    std::vector<MascotAppearanceDescriptor> appearances) {
  if (appearances.size() != kCount) {
    return std::unexpected(HomeMascotAppearanceListFailure::invalidCount(static_cast<std::int64_t>(appearances.size()),
                                                                         static_cast<std::int64_t>(kCount)));
  }
  std::unordered_set<MascotAppearanceID> seen;
  for (const auto& appearance : appearances) {
    if (!seen.insert(appearance.id).second) {
      return std::unexpected(HomeMascotAppearanceListFailure::duplicateAppearance(appearance.id));
    }
  }
  return HomeMascotAppearanceList(std::move(appearances));
}

bool HomeMascotAppearanceList::contains(const MascotAppearanceID& id) const {
  return std::ranges::any_of(appearances_, [&](const MascotAppearanceDescriptor& entry) { return entry.id == id; });
}

HomeMascotAppearanceList HomeMascotAppearanceList::including(const MascotAppearanceDescriptor& appearance) const {
  if (contains(appearance.id)) return *this;
  std::vector<MascotAppearanceDescriptor> promoted{appearance};
  promoted.insert(promoted.end(), appearances_.begin(), appearances_.end() - 1);
  return HomeMascotAppearanceList(std::move(promoted));
}

std::vector<MascotAppearanceID> HomeMascotAppearanceList::ids() const {
  std::vector<MascotAppearanceID> result;
  result.reserve(appearances_.size());
  for (const auto& appearance : appearances_) result.push_back(appearance.id);
  return result;
}

}  // namespace wayfern
