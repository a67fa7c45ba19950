#pragma once
// The seven distinct appearances the home window offers, in their order.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_descriptor.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct HomeMascotAppearanceListFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, invalidCount, duplicateAppearance);

  static HomeMascotAppearanceListFailure invalidCount(std::int64_t found, std::int64_t expected) {
    return {Case::invalidCount, found, expected, std::nullopt};
  }
  static HomeMascotAppearanceListFailure duplicateAppearance(MascotAppearanceID id) {
    return {Case::duplicateAppearance, 0, 0, std::move(id)};
  }

  Case kind;
  std::int64_t found = 0;     // invalidCount
  std::int64_t expected = 0;  // invalidCount: always 7
  std::optional<MascotAppearanceID> appearanceID;  // duplicateAppearance: the repeated ID

  // "invalidCount(6, 7)", "duplicateAppearance(cat)".
  std::string describe() const;
  friend bool operator==(const HomeMascotAppearanceListFailure&, const HomeMascotAppearanceListFailure&) = default;
};

class HomeMascotAppearanceList {
 public:
  static constexpr std::size_t kCount = 7;

  static std::expected<HomeMascotAppearanceList, HomeMascotAppearanceListFailure> make(
      std::vector<MascotAppearanceDescriptor> appearances);

  const std::vector<MascotAppearanceDescriptor>& appearances() const { return appearances_; }
  bool contains(const MascotAppearanceID& id) const;
  // The list itself when it holds an appearance of that ID; otherwise `appearance` first and the list
  // without its last entry after it (the most recent choice leads, the seven stay distinct).
  HomeMascotAppearanceList including(const MascotAppearanceDescriptor& appearance) const;
  std::vector<MascotAppearanceID> ids() const;

  // Two lists are equal when they name the same IDs in the same order.
  friend bool operator==(const HomeMascotAppearanceList& left, const HomeMascotAppearanceList& right) {
    return left.ids() == right.ids();
  }

 private:
  explicit HomeMascotAppearanceList(std::vector<MascotAppearanceDescriptor> appearances)
      : appearances_(std::move(appearances)) {}
  std::vector<MascotAppearanceDescriptor> appearances_;
};

}  // namespace wayfern
