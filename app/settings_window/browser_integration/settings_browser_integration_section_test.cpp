// The section's store-page opening while another navigation holds the application's scheduler: it waits
// its turn until its deadline, and ends as cancelled when the section goes.
#include "app/settings_window/browser_integration/settings_browser_integration_section.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "app/browser_integration/connection_setup/conversation_browser_store_navigation_scheduler.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace settings_browser_section_test {

using SetupFailure = ConversationBrowserConnectionSetupFailure;
using Section = SettingsBrowserIntegrationSection;

class SettingsBrowserIntegrationSectionTest : public ::testing::Test {
 protected:
  SettingsBrowserIntegrationSectionTest() {
    // Another part of the application holds the scheduler until the test ends its navigation.
    ConversationBrowserStoreOpenContext forever{clock_.continuousNow() + std::chrono::hours(1), {}};
    ConversationBrowserStoreNavigationScheduler::Navigation held =
        [end = held_]() -> boost::asio::awaitable<BrowserSetupResult> { co_return co_await end->wait(); };
    holder_ = foundation::testing::futureOfAwaitable(io_.get_executor(), scheduler_.runNavigation(forever, held));
    pump();
    section_ = std::make_shared<Section>(Section::Dependencies{
        .handle = std::make_shared<CorvaneZurireviBrowserIntegrationHandle>(
            CorvaneZurireviBrowserIntegrationAccess::unavailable("corvaneServiceEnvironmentUnavailable"), clock_),
        .mainExecutor = io_.get_executor(),
        .openStore =
            [this](ConversationBrowserStoreOpenContext context) {
              ConversationBrowserStoreNavigationScheduler::Navigation opened =
                  []() -> boost::asio::awaitable<BrowserSetupResult> { co_return BrowserSetupResult{}; };
              return scheduler_.runNavigation(std::move(context), std::move(opened));
            },
        .clock = &clock_});
  }
  ~SettingsBrowserIntegrationSectionTest() override {
    held_->resume(BrowserSetupResult{});
    pump();
  }

  void pump() {
    io_.restart();
    io_.poll();
  }
  std::vector<std::string> outcomes() const {
    std::vector<std::string> found;
    for (const auto& event : analytics_->eventsWithoutStamps()) {
      if (!event.name.starts_with("browser_store_open")) continue;
      std::string line = event.name;
      for (const auto& [key, value] : event.parameters) {
        if (const auto* text = value.ifString()) line += " " + key + "=" + *text;
      }
      found.push_back(line);
    }
    return found;
  }

  testing::ScopedRecordingClient analytics_;
  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  ConversationBrowserStoreNavigationScheduler scheduler_{clock_};
  std::shared_ptr<foundation::OneShot<BrowserSetupResult>> held_ =
      std::make_shared<foundation::OneShot<BrowserSetupResult>>();
  std::future<BrowserSetupResult> holder_;
  std::shared_ptr<Section> section_;
};

TEST_F(SettingsBrowserIntegrationSectionTest, AnOpeningThatWaitsPastItsDeadlineFailsAndCanBeTriedAgain) {
  auto shown = section_->startShown();
  section_->openStore(Section::StoreIntent::install);
  section_->openStore(Section::StoreIntent::update);  // logged, but one opening at a time
  pump();
  EXPECT_TRUE(section_->openingStore());
  clock_.advance(Section::kStoreOpenDeadline, [this] { pump(); });
  EXPECT_FALSE(section_->openingStore());
  EXPECT_TRUE(section_->storeOpenFailed());
  ASSERT_EQ(outcomes().size(), 1u);
  EXPECT_TRUE(outcomes()[0].starts_with("browser_store_open_failed failure_category="));
  EXPECT_NE(outcomes()[0].find(
                "failure_code=Wayfern.ConversationBrowserConnectionSetupFailure.deadlineExceeded intent=install"),
            std::string::npos)
      << outcomes()[0];

  // The next opening clears the failure at once.
  section_->openStore(Section::StoreIntent::update);
  EXPECT_FALSE(section_->storeOpenFailed());
  EXPECT_TRUE(section_->openingStore());
}

TEST_F(SettingsBrowserIntegrationSectionTest, ASectionThatGoesCancelsItsOpeningWithoutAFailure) {
  auto shown = section_->startShown();
  section_->openStore(Section::StoreIntent::update);
  pump();
  shown.reset();
  pump();
  EXPECT_FALSE(section_->openingStore());
  EXPECT_FALSE(section_->storeOpenFailed());
  EXPECT_EQ(outcomes(), (std::vector<std::string>{"browser_store_open_cancelled intent=update surface=settings"}));
  EXPECT_EQ(scheduler_.waiters().size(), 1u) << "only the holder is left";
}

}  // namespace settings_browser_section_test
}  // namespace wayfern
