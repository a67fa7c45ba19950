#include "app/home_settings/permission_guide/placement/permission_guide_placement_configuration.hpp"

#include <fmt/format.h>

#include "foundation/text/failure_text.hpp"

namespace wayfern {

std::string PermissionGuidePlacementConfigurationFailure::describe() const {
  using Failure = PermissionGuidePlacementConfigurationFailure;
  const auto number = [](double amount) { return fmt::format("{}", amount); };
  const auto text = std::visit(
      CaseVisitor{
          [&](const Failure::nonPositivePreferredWidth& failure) {
            return foundation::FailureText("nonPositivePreferredWidth").raw("value", number(failure.value));
          },
          [&](const Failure::nonPositiveMinimumWidth& failure) {
            return foundation::FailureText("nonPositiveMinimumWidth").raw("value", number(failure.value));
          },
          [&](const Failure::minimumWidthExceedsPreferred& failure) {
            return foundation::FailureText("minimumWidthExceedsPreferred")
                .raw("minimum", number(failure.minimum))
                .raw("preferred", number(failure.preferred));
          },
          [&](const Failure::nonPositiveHeight& failure) {
            return foundation::FailureText("nonPositiveHeight").raw("value", number(failure.value));
          },
          [&](const Failure::negativeScreenInset& failure) {
            return foundation::FailureText("negativeScreenInset").raw("value", number(failure.value));
          },
          [&](const Failure::negativeTargetTrailingInset& failure) {
            return foundation::FailureText("negativeTargetTrailingInset").raw("value", number(failure.value));
          },
          [&](const Failure::negativeBottomInset& failure) {
            return foundation::FailureText("negativeBottomInset").raw("value", number(failure.value));
          },
      },
      value);
  return text.qualified("PermissionGuidePlacementConfigurationFailure");
}

std::expected<void, PermissionGuidePlacementConfigurationFailure> PermissionGuidePlacementConfiguration::validate()
    const {
  using Failure = PermissionGuidePlacementConfigurationFailure;
  // Negated comparisons, so that a value that is not a number breaks its rule too.
  if (!(preferredWidth > 0)) return std::unexpected(Failure::nonPositivePreferredWidth{preferredWidth});
  if (!(minimumWidth > 0)) return std::unexpected(Failure::nonPositiveMinimumWidth{minimumWidth});
  if (minimumWidth > preferredWidth) {
    return std::unexpected(Failure::minimumWidthExceedsPreferred{minimumWidth, preferredWidth});
  }
  if (!(height > 0)) return std::unexpected(Failure::nonPositiveHeight{height});
  if (!(screenInset >= 0)) return std::unexpected(Failure::negativeScreenInset{screenInset});
  if (!(targetTrailingInset >= 0)) return std::unexpected(Failure::negativeTargetTrailingInset{targetTrailingInset});
  if (!(bottomInset >= 0)) return std::unexpected(Failure::negativeBottomInset{bottomInset});
  return {};
}

}  // namespace wayfern
