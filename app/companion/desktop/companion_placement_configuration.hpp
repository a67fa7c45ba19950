#pragma once
// The companion panel's placement constants, in points: checked once when the companion runtime is
// composed, then fixed.
#include <expected>
#include <string>
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

// The margins the panel's window adds around its visible content for its shadow.
struct CompanionPanelShadowInsets {
  double top = 0;
  double right = 0;
  double bottom = 0;
  double left = 0;
  friend bool operator==(const CompanionPanelShadowInsets&, const CompanionPanelShadowInsets&) = default;
};

// One case per member, carrying the value refused.
struct CompanionPlacementConfigurationFailure {
  OBSERVATION_CASE(contentWidthInvalid, double contentWidth = 0;);
  OBSERVATION_CASE(shadowInsetInvalid, CompanionPanelShadowInsets shadowInsets;);
  OBSERVATION_CASE(visualGapInvalid, double visualGap = 0;);
  OBSERVATION_CASE(minimumTargetWidthInvalid, double minimumTargetWidth = 0;);
  OBSERVATION_CASE(smallTargetWidthThresholdInvalid, double smallTargetWidthThreshold = 0;);
  OBSERVATION_CASE(minimumContentHeightInvalid, double minimumContentHeight = 0;);
  OBSERVATION_CASES(CompanionPlacementConfigurationFailure, contentWidthInvalid, shadowInsetInvalid, visualGapInvalid,
                    minimumTargetWidthInvalid, smallTargetWidthThresholdInvalid, minimumContentHeightInvalid);

  // "Wayfern.CompanionPlacementConfigurationFailure.visualGapInvalid(visualGap: -1)".
  std::string describe() const;
};

class CompanionPlacementConfiguration {
 public:
  // Every value finite; the content width and the minimum target width above 0, the gap, the
  // threshold, the minimum content height and each inset not below 0 (negative zero passes). Checked in
  // the order of the members.
  static std::expected<CompanionPlacementConfiguration, CompanionPlacementConfigurationFailure> make(
      double contentWidth, CompanionPanelShadowInsets shadowInsets, double visualGap, double minimumTargetWidth,
      double smallTargetWidthThreshold, double minimumContentHeight);
  // 390, (16, 24, 28, 16), 0, 320, 600, 480: what the application's panel uses.
  static CompanionPlacementConfiguration applicationValues();

  double contentWidth() const { return contentWidth_; }
  const CompanionPanelShadowInsets& shadowInsets() const { return shadowInsets_; }
  // Between the target's right edge and the panel's content.
  double visualGap() const { return visualGap_; }
  // A shrunk target never becomes narrower.
  double minimumTargetWidth() const { return minimumTargetWidth_; }
  // Targets at most this wide are moved, wider ones shrunk.
  double smallTargetWidthThreshold() const { return smallTargetWidthThreshold_; }
  // Beside a shorter target the panel's content is this tall, so that its header, some of the
  // conversation and the whole composer show.
  double minimumContentHeight() const { return minimumContentHeight_; }

  friend bool operator==(const CompanionPlacementConfiguration&, const CompanionPlacementConfiguration&) = default;

 private:
  CompanionPlacementConfiguration(double contentWidth, CompanionPanelShadowInsets shadowInsets, double visualGap,
                                  double minimumTargetWidth, double smallTargetWidthThreshold, double minimumContentHeight)
      : contentWidth_(contentWidth),
        shadowInsets_(shadowInsets),
        visualGap_(visualGap),
        minimumTargetWidth_(minimumTargetWidth),
        smallTargetWidthThreshold_(smallTargetWidthThreshold),
        minimumContentHeight_(minimumContentHeight) {}

  double contentWidth_;
  CompanionPanelShadowInsets shadowInsets_;
  double visualGap_;
  double minimumTargetWidth_;
  double smallTargetWidthThreshold_;
  double minimumContentHeight_;
};

}  // namespace wayfern
