// The loading placeholder's bars, its grid rows by what the summary names, its colours and its pulse.
#include "app/settings_window/plugin_detail/settings_plugin_detail_skeleton_layout.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Layout = SettingsPluginDetailSkeletonLayout;

std::vector<std::pair<double, double>> gridRows(const AgentPluginSummary& summary) {
  const auto blocks = Layout::blocks(summary);
  const auto& grid = blocks.at(1);
  EXPECT_EQ(grid.kind, SettingsSkeletonBlock::Kind::grid);
  std::vector<std::pair<double, double>> rows;
  for (std::size_t index = 0; index + 1 < grid.bars.size(); index += 2) {
    rows.emplace_back(grid.bars[index].width, grid.bars[index + 1].width);
  }
  return rows;
}

TEST(SettingsPluginDetailSkeletonLayoutTest, TheGridHasARowForADeveloperAndForAVersionWhenPresentEvenEmpty) {
  using Rows = std::vector<std::pair<double, double>>;
  AgentPluginSummary summary;
  EXPECT_EQ(gridRows(summary), (Rows{{74, 150}, {46, 220}}));
  summary.version = "1.0";
  EXPECT_EQ(gridRows(summary), (Rows{{74, 150}, {54, 76}, {46, 220}}));
  summary.version.reset();
  summary.localVersion = "";
  summary.developerName = "";
  EXPECT_EQ(gridRows(summary), (Rows{{74, 150}, {62, 126}, {54, 76}, {46, 220}}));
}

TEST(SettingsPluginDetailSkeletonLayoutTest, BarsAreRoundedByHalfTheirHeightAndTheBlocksKeepTheirSizes) {
  const auto blocks = Layout::blocks(AgentPluginSummary{});
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[0].bars, (std::vector<SettingsSkeletonBar>{{360, 10, 5}, {286, 10, 5}}));
  EXPECT_EQ(blocks[2].bars, (std::vector<SettingsSkeletonBar>{{92, 13, 6.5}}));
  ASSERT_EQ(blocks[2].nested.size(), 4u);
  EXPECT_EQ(blocks[2].nested[3].bars, (std::vector<SettingsSkeletonBar>{{48, 10, 5}, {224, 8, 4}}));
  EXPECT_EQ(blocks[3].bars, (std::vector<SettingsSkeletonBar>{{84, 10, 5}, {248, 8, 4}}));
  EXPECT_EQ(blocks[4].bars, (std::vector<SettingsSkeletonBar>{{388, 9, 4.5}, {304, 9, 4.5}}));
  EXPECT_EQ(blocks[1].bars[0], (SettingsSkeletonBar{74, 9, 4.5}));
}

TEST(SettingsPluginDetailSkeletonLayoutTest, ThePulseSwingsThereAndBackEasedAndStaysStillWithReducedMotion) {
  struct Case {
    double seconds;
    double opacity;
  };
  const Case cases[] = {{0, 0.82}, {0.425, 0.65}, {0.85, 0.48}, {1.275, 0.65}, {1.7, 0.82}, {2.55, 0.48}};
  for (const auto& c : cases) {
    EXPECT_NEAR(Layout::opacity(c.seconds, false), c.opacity, 1e-9) << c.seconds;
    EXPECT_DOUBLE_EQ(Layout::opacity(c.seconds, true), 0.82) << c.seconds;
  }
  // Slow at the ends: the first tenth of a swing covers less than a tenth of the way.
  EXPECT_GT(Layout::opacity(0.085, false), 0.82 - 0.034);
}

TEST(SettingsPluginDetailSkeletonLayoutTest, BarsAreBlackInLightWhiteInDarkAndTheControlFillOtherwise) {
  EXPECT_EQ(Layout::barColor(ColorScheme::light), WayfernColor(SrgbColor{0, 0, 0, 0.12}));
  EXPECT_EQ(Layout::barColor(ColorScheme::dark), WayfernColor(SrgbColor{1, 1, 1, 0.18}));
  EXPECT_NE(Layout::barColor(ColorScheme::other), Layout::barColor(ColorScheme::light));
}

}  // namespace
}  // namespace wayfern
