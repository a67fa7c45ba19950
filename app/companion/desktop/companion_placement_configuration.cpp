#include "app/companion/desktop/companion_placement_configuration.hpp"

#include <cmath>

#include <fmt/format.h>

#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

bool isFiniteAbove(double value, double bound) { return std::isfinite(value) && value > bound; }
// -0 >= 0 holds: negative zero passes.
bool isFiniteNotNegative(double value) { return std::isfinite(value) && value >= 0; }

std::string insetsText(const CompanionPanelShadowInsets& insets) {
  return fmt::format("(top: {}, right: {}, bottom: {}, left: {})", insets.top, insets.right, insets.bottom,
                     insets.left);
}

}  // namespace

std::string CompanionPlacementConfigurationFailure::describe() const {
  using Failure = CompanionPlacementConfigurationFailure;
  const auto number = [](double amount) { return fmt::format("{}", amount); };
  const auto text = std::visit(
      CaseVisitor{
          [&](const Failure::contentWidthInvalid& failure) {
            return foundation::FailureText("contentWidthInvalid").raw("contentWidth", number(failure.contentWidth));
          },
          [&](const Failure::shadowInsetInvalid& failure) {
            return foundation::FailureText("shadowInsetInvalid").raw("shadowInsets", insetsText(failure.shadowInsets));
          },
          [&](const Failure::visualGapInvalid& failure) {
            return foundation::FailureText("visualGapInvalid").raw("visualGap", number(failure.visualGap));
          },
          [&](const Failure::minimumTargetWidthInvalid& failure) {
            return foundation::FailureText("minimumTargetWidthInvalid")
                .raw("minimumTargetWidth", number(failure.minimumTargetWidth));
          },
          [&](const Failure::smallTargetWidthThresholdInvalid& failure) {
            return foundation::FailureText("smallTargetWidthThresholdInvalid")
                .raw("smallTargetWidthThreshold", number(failure.smallTargetWidthThreshold));
          },
          [&](const Failure::minimumContentHeightInvalid& failure) {
            return foundation::FailureText("minimumContentHeightInvalid")
                .raw("minimumContentHeight", number(failure.minimumContentHeight));
          },
      },
      value);
  return text.qualified("CompanionPlacementConfigurationFailure");
}

std::expected<CompanionPlacementConfiguration, CompanionPlacementConfigurationFailure>
CompanionPlacementConfiguration::make(double contentWidth, CompanionPanelShadowInsets shadowInsets, double visualGap,
                                      double minimumTargetWidth, double smallTargetWidthThreshold,
                                      double minimumContentHeight) {
  using Failure = CompanionPlacementConfigurationFailure;
  if (!isFiniteAbove(contentWidth, 0)) return std::unexpected(Failure::contentWidthInvalid{contentWidth});
  if (!isFiniteNotNegative(shadowInsets.top) || !isFiniteNotNegative(shadowInsets.right) ||
      !isFiniteNotNegative(shadowInsets.bottom) || !isFiniteNotNegative(shadowInsets.left)) {
    return std::unexpected(Failure::shadowInsetInvalid{shadowInsets});
  }
  if (!isFiniteNotNegative(visualGap)) return std::unexpected(Failure::visualGapInvalid{visualGap});
  if (!isFiniteAbove(minimumTargetWidth, 0)) {
    return std::unexpected(Failure::minimumTargetWidthInvalid{minimumTargetWidth});
  }
  if (!isFiniteNotNegative(smallTargetWidthThreshold)) {
    return std::unexpected(Failure::smallTargetWidthThresholdInvalid{smallTargetWidthThreshold});
  }
  if (!isFiniteNotNegative(minimumContentHeight)) {
    return std::unexpected(Failure::minimumContentHeightInvalid{minimumContentHeight});
  }
  return CompanionPlacementConfiguration(contentWidth, shadowInsets, visualGap, minimumTargetWidth,
                                         smallTargetWidthThreshold, minimumContentHeight);
}

CompanionPlacementConfiguration CompanionPlacementConfiguration::applicationValues() {
  return make(390, {.top = 16, .right = 24, .bottom = 28, .left = 16}, 0, 320, 600, 480).value();
}

}  // namespace wayfern
