#pragma once
// The guide panel's size and margins, in points. Constants of the application, checked once when the
// guide is composed.
#include <expected>
#include <string>
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct PermissionGuidePlacementConfigurationFailure {
  OBSERVATION_CASE(nonPositivePreferredWidth, double value = 0;);
  OBSERVATION_CASE(nonPositiveMinimumWidth, double value = 0;);
  OBSERVATION_CASE(minimumWidthExceedsPreferred, double minimum = 0; double preferred = 0;);
  OBSERVATION_CASE(nonPositiveHeight, double value = 0;);
  OBSERVATION_CASE(negativeScreenInset, double value = 0;);
  OBSERVATION_CASE(negativeTargetTrailingInset, double value = 0;);
  OBSERVATION_CASE(negativeBottomInset, double value = 0;);
  OBSERVATION_CASES(PermissionGuidePlacementConfigurationFailure, nonPositivePreferredWidth, nonPositiveMinimumWidth,
                    minimumWidthExceedsPreferred, nonPositiveHeight, negativeScreenInset,
                    negativeTargetTrailingInset, negativeBottomInset);

  // "Wayfern.PermissionGuidePlacementConfigurationFailure.nonPositiveHeight(value: 0)".
  std::string describe() const;
};

struct PermissionGuidePlacementConfiguration {
  double preferredWidth = 0;       // the panel's width when the display is wide enough
  double minimumWidth = 0;         // its smallest acceptable width
  double height = 0;               // its fixed height
  double screenInset = 0;          // kept free on every side of the display's visible frame
  double targetTrailingInset = 0;  // from the panel's right edge to the window's right edge
  double bottomInset = 0;          // from the window's bottom edge to the panel's bottom edge

  // 480, 360, 96, 12, 12, 24: what the guide uses.
  static constexpr PermissionGuidePlacementConfiguration guideValues() { return {480, 360, 96, 12, 12, 24}; }

  // Widths and height above 0, the minimum width not above the preferred one, insets not below 0; the
  // rules are tested in the order of the fields, and a value that is not a number breaks its rule.
  std::expected<void, PermissionGuidePlacementConfigurationFailure> validate() const;

  friend bool operator==(const PermissionGuidePlacementConfiguration&,
                         const PermissionGuidePlacementConfiguration&) = default;
};

}  // namespace wayfern
