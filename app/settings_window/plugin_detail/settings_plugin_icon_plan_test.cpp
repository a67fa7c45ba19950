// Where an icon tile looks for its image, by appearance, and its geometry.
#include "app/settings_window/plugin_detail/settings_plugin_icon_plan.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Plan = SettingsPluginIconPlan;

TEST(SettingsPluginIconPlanTest, LocalAbsolutePathsComeFirstInTheAppearancesOrderThenTheFirstCheckedAddress) {
  struct Case {
    const char* name;
    AgentPluginIcon icon;
    ColorScheme scheme;
    Plan plan;
  };
  const Case cases[] = {
      {"nothing", {}, ColorScheme::light, {}},
      {"empty values", {"", "", "", ""}, ColorScheme::dark, {}},
      {"light first in light",
       {"/l.png", "/d.png", "https://x.test/l", "https://x.test/d"},
       ColorScheme::light,
       {{"/l.png", "/d.png"}, "https://x.test/l"}},
      {"dark first in dark",
       {"/l.png", "/d.png", "https://x.test/l", "https://x.test/d"},
       ColorScheme::dark,
       {{"/d.png", "/l.png"}, "https://x.test/d"}},
      {"the light file before the dark address in dark",
       {"/l.png", {}, {}, "https://x.test/d"},
       ColorScheme::dark,
       {{"/l.png"}, "https://x.test/d"}},
      {"a relative path is never a candidate", {"icons/l.png", " /d.png", {}, {}}, ColorScheme::light, {}},
      {"capital scheme accepted", {{}, {}, "HTTPS://x.test/l", {}}, ColorScheme::light, {{}, "HTTPS://x.test/l"}},
      {"other schemes skipped for the next",
       {{}, {}, "http://x.test/l", "https://x.test/d"},
       ColorScheme::light,
       {{}, "https://x.test/d"}},
      {"no host, credentials or files refused", {{}, {}, "https:///l", "https://a:b@x.test/d"}, ColorScheme::light, {}},
      {"file addresses refused", {{}, {}, "file:///etc/passwd", {}}, ColorScheme::other, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Plan::make(c.icon, c.scheme), c.plan) << c.name;
}

TEST(SettingsPluginIconPlanTest, TheGeometryScalesWithTheSize) {
  const auto geometry = SettingsPluginIconGeometry::forSize(36);
  EXPECT_DOUBLE_EQ(geometry.cornerRadius, 8.64);
  EXPECT_DOUBLE_EQ(geometry.inset, 3.24);
  EXPECT_DOUBLE_EQ(geometry.fallbackInset, 7.92);
}

}  // namespace
}  // namespace wayfern
