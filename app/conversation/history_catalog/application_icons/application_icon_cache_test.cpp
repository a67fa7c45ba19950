// Icons from real desktop entries in a temporary XDG data directory, read through GIO, and the cache's
// keeping rules over a lookup that counts its calls.
#include "app/conversation/history_catalog/application_icons/application_icon_cache.hpp"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>
#include <map>

#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::TemporaryDirectory;

std::string themedIconText(const char* name) {
  return ApplicationIcon::adopt(g_themed_icon_new(name)).serialized();
}

class DesktopEntryApplicationIconLookupTest : public ::testing::Test {
 protected:
  // GIO reads the data directories once per process: they are set before its first use.
  static void SetUpTestSuite() {
    dataHome_ = new TemporaryDirectory();
    const auto applications = dataHome_->path() / "applications";
    foundation::testing::writeTestFile(applications / "com.example.Editor.desktop",
                                       "[Desktop Entry]\nType=Application\nName=Editor\nExec=true\n"
                                       "Icon=accessories-text-editor\n");
    foundation::testing::writeTestFile(applications / "com.example.Plain.desktop",
                                       "[Desktop Entry]\nType=Application\nName=Plain\nExec=true\n");
    foundation::testing::writeTestFile(applications / "com.example.Gone.desktop",
                                       "[Desktop Entry]\nType=Application\nName=Gone\nExec=true\nHidden=true\n");
    // A desktop entry beside the applications folder, which no identifier may reach.
    foundation::testing::writeTestFile(dataHome_->path() / "outside.desktop",
                                       "[Desktop Entry]\nType=Application\nName=Outside\nExec=true\nIcon=outside\n");
    ::setenv("XDG_DATA_HOME", dataHome_->path().c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dataHome_->path() / "none").c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete dataHome_;
    dataHome_ = nullptr;
  }
  static inline TemporaryDirectory* dataHome_ = nullptr;
};

TEST_F(DesktopEntryApplicationIconLookupTest, FindsTheIconTheDesktopEntryNames) {
  const struct {
    const char* bundleIdentifier;
    std::optional<std::string> icon;
  } cases[] = {
      {"com.example.Editor", themedIconText("accessories-text-editor")},
      // An entry without an icon still is an installed application.
      {"com.example.Plain", themedIconText("application-x-executable")},
      {"com.example.Gone", std::nullopt},  // hidden: removed by the user
      {"com.example.NotInstalled", std::nullopt},
      {"../outside", std::nullopt},
      {"", std::nullopt},
  };
  const DesktopEntryApplicationIconLookup lookup;
  for (const auto& example : cases) {
    SCOPED_TRACE(example.bundleIdentifier);
    const auto icon = lookup.iconOf(example.bundleIdentifier);
    EXPECT_EQ(icon ? std::optional(icon->serialized()) : std::nullopt, example.icon);
  }
}

TEST_F(DesktopEntryApplicationIconLookupTest, TheCacheKeepsAFoundIconAndAsksAgainForAMissingOne) {
  ApplicationIconCache cache(std::make_shared<DesktopEntryApplicationIconLookup>());
  const auto first = cache.applicationIcon("com.example.Editor");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(cache.applicationIcon("com.example.Editor")->gicon(), first->gicon());
  EXPECT_EQ(cache.applicationIcon("com.example.NotInstalled"), std::nullopt);
  EXPECT_EQ(cache.applicationIcon("com.example.NotInstalled"), std::nullopt);
}

// Answers for the identifiers it was given, counting the questions.
class CountingIconLookup final : public ApplicationIconLookup {
 public:
  std::optional<ApplicationIcon> iconOf(std::string_view bundleIdentifier) const override {
    ++questions[std::string(bundleIdentifier)];
    if (bundleIdentifier.starts_with("missing")) return std::nullopt;
    return ApplicationIcon::adopt(g_themed_icon_new(std::string(bundleIdentifier).c_str()));
  }
  mutable std::map<std::string, int> questions;
};

TEST(ApplicationIconCacheTest, KeepsAtMostItsLimitAndLetsTheLeastRecentlyUsedGoFirst) {
  auto lookup = std::make_shared<CountingIconLookup>();
  ApplicationIconCache cache(lookup);
  for (std::size_t index = 0; index < ApplicationIconCache::kCountLimit; ++index) {
    cache.applicationIcon("app" + std::to_string(index));
  }
  cache.applicationIcon("app0");    // used again: now the most recent
  cache.applicationIcon("missing");  // not kept
  cache.applicationIcon("missing");
  cache.applicationIcon("app128");  // over the limit: app1 goes
  cache.applicationIcon("app0");
  cache.applicationIcon("app2");
  cache.applicationIcon("app1");

  EXPECT_EQ(lookup->questions["app0"], 1);
  EXPECT_EQ(lookup->questions["app2"], 1);
  EXPECT_EQ(lookup->questions["app1"], 2);
  EXPECT_EQ(lookup->questions["missing"], 2);
  EXPECT_EQ(cache.applicationIcon("app128")->serialized(), themedIconText("app128"));
}

}  // namespace
}  // namespace wayfern
