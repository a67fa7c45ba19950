#include "app/conversation/settings_notice/settings_notice_banner.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <cerrno>
#include <vector>

#include "app/conversation/settings_notice/settings_notice_test_presentation.hpp"

namespace wayfern {
namespace {

// The banners a real presentation hands out, recorded in order.
class SettingsNoticeBannerTest : public ::testing::Test, protected testing::SettingsNoticeTestPresentation {
 protected:
  std::shared_ptr<WayfernSettingsPresentationModel> followed(std::shared_ptr<WayfernSettingsPresentationModel> presentation) {
    followSettingsNotice(presentation, [this](std::optional<SettingsNoticeBanner> banner) { shown_.push_back(banner); });
    presentation->start();
    while (pollPresentation() > 0) {
    }
    return presentation;
  }

  void select(boost::asio::awaitable<void> selection) {
    auto done = boost::asio::co_spawn(io_, std::move(selection), boost::asio::use_future);
    while (pollPresentation() > 0) {
    }
    done.get();
  }

  std::vector<std::optional<SettingsNoticeBanner>> shown_;
};

TEST_F(SettingsNoticeBannerTest, AnUnusableSettingsFileOrServiceShowsItsMessage) {
  struct Case {
    const char* name;
    std::optional<std::string> settingsBytes;  // none: no settings file
    bool serviceComposed;
    std::optional<std::string> says;  // none: no banner
  };
  const Case cases[] = {
      {"no settings file yet", std::nullopt, true, std::nullopt},
      {"damaged file", "{\"schemaVersion\":", true, "~/Corvane Talvo/Settings/settings-v1.json is damaged"},
      {"no settings service", std::nullopt, false, "The settings folder cannot be located"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown_.clear();
    std::filesystem::remove_all(settingsDirectory());
    if (c.settingsBytes) placeSettings(*c.settingsBytes);
    const auto presentation =
        followed(c.serviceComposed ? presentationOverFile() : presentationOver(WayfernSettingsAccess::unavailable({})));

    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_.front(), std::nullopt) << "nothing is known before the first state";
    EXPECT_EQ(shown_.back(), settingsNoticeBanner(*presentation));
    if (!c.says) {
      EXPECT_EQ(shown_.size(), 1u);
      continue;
    }
    ASSERT_TRUE(shown_.back());
    EXPECT_EQ(shown_.back()->message, presentation->failureMessage());
    EXPECT_THAT(shown_.back()->message, ::testing::HasSubstr(*c.says));
  }
}

TEST_F(SettingsNoticeBannerTest, TheBannerGoesOnceTheSettingsCanBeUsedAgain) {
  // Saves fail as a full disk would make them until the test frees the disk.
  placeSettings(testing::settingsFixtureText(13));
  bool diskFull = true;
  const auto presentation = followed(presentationOverFile(
      [&diskFull](const std::filesystem::path& path, std::string_view bytes,
                const foundation::AtomicWriteOptions& options) -> std::expected<void, foundation::AtomicWriteFailure> {
        if (diskFull) {
          return std::unexpected(foundation::AtomicWriteFailure{foundation::AtomicWriteFailure::Stage::atomicReplaceFailed, ENOSPC, path});
        }
        return foundation::writeFileAtomically(path, bytes, options);
      }));

  select(presentation->selectTheme(WayfernTheme::light));
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(presentation->failureCode(), "settingsAtomicReplaceFailed");
  EXPECT_EQ(shown_.back(), settingsNoticeBanner(*presentation));
  ASSERT_TRUE(shown_.back());

  diskFull = false;
  select(presentation->selectTheme(WayfernTheme::light));
  EXPECT_EQ(presentation->theme(), WayfernTheme::light);
  EXPECT_EQ(shown_.back(), std::nullopt);
}

}  // namespace
}  // namespace wayfern
