#include <sys/stat.h>

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <thread>

#include "app/browser_integration/turn_source/chrome_window_mapping.hpp"
#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using platform::AccessibilityValue;

constexpr std::int32_t kChromiumProcess = 4242;
constexpr std::uint32_t kWindow = 4194307;
const BrowserTurnSource kChromeSource{"6f1c2a34-9b7e-4d10-8c55-0a1b2c3d4e5f", kWindow, kChromiumProcess, "Chromium", "chromium"};
const auto kRetainedRegistration = foundation::Uuid::random();

// What the retained metadata reader answers.
struct ReaderScript {
  std::optional<std::string> title = "Inbox";
  std::optional<std::string> url = "https://mail.example.test/inbox";
  bool retained = true;
  std::chrono::milliseconds delay{0};
};

class SourceWindowResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(root_.path().c_str(), 0700);
    desktop_->addWindow(platform::SimulatedWindow{.windowID = kWindow, .ownerProcessID = kChromiumProcess,
                                                  .bounds = {100, 50, 800, 600}, .title = "Inbox - Chromium"});
    const auto element = accessibility_->addWindowElement(kChromiumProcess, kWindow);
    accessibility_->setAttribute(element, "AXTitle", AccessibilityValue::string("Inbox"));
    accessibility_->setAttribute(element, "AXURL", AccessibilityValue::url("https://mail.example.test/inbox"));
    accessibility_->setAttribute(application_, "AXWindows", AccessibilityValue::elements({element}));
  }
  void TearDown() override {
    if (service_) service_->stop();
    work_.reset();
    runner_.join();
  }

  void startService(bool withReader) {
    MacOSBrowserTurnSourceServiceConfiguration configuration;
    configuration.resolver = [](std::string, std::string) -> boost::asio::awaitable<BrowserTurnSourceResolution> {
      co_return BrowserTurnSourceResolution::unavailable("turnNotObserved");
    };
    configuration.generation = foundation::Uuid::random();
    configuration.taskExecutor = io_.get_executor();
    configuration.chromeWindowMapping = std::make_shared<ChromeWindowMapping>(accessibility_, desktop_, virtualClock_);
    configuration.blocking = std::make_shared<foundation::BlockingExecutor>(1);
    if (withReader) configuration.retainedWindowMetadataReader = reader();
    service_ = std::make_shared<MacOSBrowserTurnSourceService>(std::move(configuration));
    ASSERT_TRUE(service_->start(root_.path()));
  }

  MacOSRetainedAXWindowMetadataReader reader() {
    MacOSRetainedAXWindowMetadataReader made;
    made.operation = [this](WindowIdentity identity, std::optional<foundation::Uuid>,
                            foundation::ContinuousClock::time_point) -> boost::asio::awaitable<MacOSRetainedAXWindowMetadataResolution> {
      if (script_.delay.count() > 0) {
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, script_.delay);
        co_await timer.async_wait(boost::asio::use_awaitable);
      }
      using Field = MacOSRetainedAXMetadataField<std::string>;
      const auto field = [](const std::optional<std::string>& value) {
        return value ? Field::ofValue(*value)
                     : Field::ofFailure(MacOSRetainedAXWindowMetadataFailure::of(RetainedAXMetadataReason::attributeValueEmpty));
      };
      co_return MacOSRetainedAXWindowMetadataResolution{MacOSRetainedAXWindowMetadataResolution::available{
          {kRetainedRegistration, identity, std::chrono::system_clock::now(), field(script_.title),
           MacOSRetainedAXMetadataField<RawWindowFrame>::ofFailure(
               MacOSRetainedAXWindowMetadataFailure::of(RetainedAXMetadataReason::attributeValueEmpty)),
           field(script_.url)}}};
    };
    made.retentionCheck = [this](WindowIdentity, foundation::Uuid registration) -> boost::asio::awaitable<bool> {
      co_return script_.retained && registration == kRetainedRegistration;
    };
    made.budget = std::chrono::seconds(10);
    made.mainExecutor = io_.get_executor();
    made.clock = &systemClock_;
    return made;
  }

  JsonObject resolve(const BrowserTurnSource& source = kChromeSource) {
    auto text = foundation::testing::futureOfAwaitable(io_.get_executor(), service_->resolveSourceWindow(source)).get();
    EXPECT_TRUE(text) << text.error().description();
    return *foundation::readJson(*text)->ifObject();
  }
  static const JsonObject& evidenceOf(const JsonObject& context) { return *context.at("chromeWindowEvidence").ifObject(); }
  void storeResult(const Json& result) {
    nonce_ = *service_->beginPreparation(kChromeSource);
    service_->completePreparation(kChromeSource, nonce_, *foundation::writeJson(result));
  }
  Json preparedResult(std::string registration) const {
    return JsonObject{{"status", "ready"},
                      {"reason", "prepared"},
                      {"preparedBrowserWindow", JsonObject{{"registrationId", std::move(registration)}, {"nativeWindowId", kWindow}}}};
  }

  foundation::testing::TemporaryDirectory root_;
  foundation::VirtualClock virtualClock_;
  foundation::SystemClock systemClock_;
  std::shared_ptr<platform::SimulatedDesktop> desktop_ = std::make_shared<platform::SimulatedDesktop>(&virtualClock_);
  std::shared_ptr<platform::SimulatedAccessibility> accessibility_ =
      std::make_shared<platform::SimulatedAccessibility>(&virtualClock_, desktop_.get());
  platform::AccessibilityElement application_ = accessibility_->addApplication(kChromiumProcess);
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_{io_.get_executor()};
  std::thread runner_{[this] { io_.run(); }};
  ReaderScript script_;
  std::shared_ptr<MacOSBrowserTurnSourceService> service_;
  foundation::Uuid nonce_;
};

TEST_F(SourceWindowResolutionTest, AnotherApplicationGetsTheBaseMembersAloneWithoutAMapping) {
  startService(true);
  const BrowserTurnSource editor{kChromeSource.activationID, kWindow, kChromiumProcess, "Text Editor", "org.gnome.TextEditor"};
  const auto payload = service_->sourceContextPayload(editor);
  ASSERT_TRUE(payload);
  EXPECT_EQ(*foundation::readJson(*payload), Json(baseSourceContext(editor)));
  EXPECT_EQ(desktop_->callCount(platform::SimulatedDesktopOperation::copyWindowListDescriptions), 0U);
}

TEST_F(SourceWindowResolutionTest, TheLiveMappingCarriesTheRetainedObservationAndThePreparationState) {
  startService(false);
  auto context = resolve();
  EXPECT_FALSE(context.contains("connectionPreparation"));
  const auto& evidence = evidenceOf(context);
  EXPECT_EQ(evidence.at("status"), Json("observed"));
  EXPECT_EQ(evidence.at("urlUniqueInGeometryGroup"), Json(true));
  EXPECT_EQ(evidence.at("retainedObservation"),
            Json(JsonObject{{"status", "unavailable"}, {"reason", "retainedObservationReaderUnavailable"}}));

  (void)service_->beginPreparation(kChromeSource);
  context = resolve();
  EXPECT_EQ(context.at("connectionPreparation"), Json(JsonObject{{"status", "preparing"}, {"decisionRequired", false}}));
  for (const auto& [key, value] : baseSourceContext(kChromeSource)) EXPECT_EQ(context.at(key), value) << key;
}

TEST_F(SourceWindowResolutionTest, RetainedMetadataThatDisagreesWithTheMappingRemovesItsUniquenessClaims) {
  struct Case {
    std::optional<std::string> url;
    bool agrees;
  };
  for (const auto& [url, agrees] : {Case{"https://mail.example.test/inbox", true}, Case{"https://other.test/", false},
                                    Case{std::nullopt, false}}) {
    SCOPED_TRACE(url.value_or("no URL"));
    if (service_) service_->stop();
    script_.url = url;
    startService(true);
    const auto context = resolve();
    const auto& evidence = evidenceOf(context);
    EXPECT_EQ(evidence.at("url"), Json(url.value_or("")));
    EXPECT_EQ(evidence.at("retainedObservation").findString("status") != nullptr, true);
    EXPECT_EQ(*evidence.at("retainedObservation").findString("registrationId"), kRetainedRegistration.lowercaseText());
    EXPECT_EQ(evidence.contains("geometryGroup"), agrees);
    EXPECT_EQ(evidence.contains("urlUniqueInGeometryGroup"), agrees);
    EXPECT_TRUE(evidence.contains("mappingDiagnostic"));
    EXPECT_EQ(evidence.at("urlUniqueInProcess"), Json(false));
  }
}

TEST_F(SourceWindowResolutionTest, APreparedWindowStillRetainedIsAnsweredFromThePreparation) {
  startService(true);
  storeResult(preparedResult(kRetainedRegistration.lowercaseText()));
  const auto context = resolve();
  EXPECT_EQ(evidenceOf(context).at("status"), Json("sourceWindowMetadataUnavailable"));
  EXPECT_EQ(*evidenceOf(context).at("retainedObservation").findString("status"), "retained");
  EXPECT_EQ(context.at("preparedBrowserWindow"), *preparedResult(kRetainedRegistration.lowercaseText()).find("preparedBrowserWindow"));
  EXPECT_FALSE(context.at("connectionPreparation").find("preparedBrowserWindow"));
  EXPECT_EQ(*context.at("connectionPreparation").findString("reason"), "prepared");
  EXPECT_EQ(desktop_->callCount(platform::SimulatedDesktopOperation::copyWindowListDescriptions), 0U);
}

TEST_F(SourceWindowResolutionTest, APreparedWindowThatLostItsObservationTurnsIntoADiagnosisForGood) {
  const auto invalidated = needsDiagnosisResult("preparedWindowObservationInvalidated");
  for (const auto& registration : {std::string("not-a-uuid"), kRetainedRegistration.lowercaseText()}) {
    SCOPED_TRACE(registration);
    if (service_) service_->stop();
    script_.retained = false;
    startService(true);
    storeResult(preparedResult(registration));
    const auto context = resolve();
    EXPECT_EQ(evidenceOf(context).at("retainedObservation"),
              Json(JsonObject{{"status", "unavailable"}, {"reason", "preparedWindowObservationInvalidated"}}));
    EXPECT_EQ(*context.at("connectionPreparation").findString("reason"), "preparedWindowObservationInvalidated");
    EXPECT_EQ(service_->pendingPreparation(kChromeSource)->result, *foundation::writeJson(invalidated));
    // The next resolution takes the live path with the diagnosis as the prepared result.
    const auto next = resolve();
    EXPECT_EQ(evidenceOf(next).at("status"), Json("observed"));
    EXPECT_EQ(*next.at("connectionPreparation").findString("reason"), "preparedWindowObservationInvalidated");
  }
}

TEST_F(SourceWindowResolutionTest, AStoredResultThatIsNoObjectFailsTheResolution) {
  startService(true);
  const auto nonce = *service_->beginPreparation(kChromeSource);
  for (const auto& [stored, failure] : {std::pair{"[1]", BrowserTurnSourceFailureCase::invalidResolution},
                                        std::pair{"{", BrowserTurnSourceFailureCase::jsonInvalid}}) {
    service_->completePreparation(kChromeSource, nonce, stored);
    const auto text = foundation::testing::futureOfAwaitable(io_.get_executor(), service_->resolveSourceWindow(kChromeSource)).get();
    EXPECT_EQ(text, std::unexpected(BrowserTurnSourceFailure::of(failure))) << stored;
  }
}

TEST_F(SourceWindowResolutionTest, AResolutionSlowerThanTwoSecondsGivesTheTimedOutForm) {
  script_.delay = std::chrono::milliseconds(4000);
  startService(true);
  const auto started = std::chrono::steady_clock::now();
  const auto payload = service_->sourceContextPayload(kChromeSource);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(payload);
  auto expected = baseSourceContext(kChromeSource);
  expected.emplace("chromeWindowEvidence", JsonObject{{"status", "windowObservationTimedOut"}});
  expected.emplace("connectionPreparation", JsonObject{{"status", "needsDiagnosis"},
                                                       {"reason", "sourceMetadataObservationTimedOut"},
                                                       {"decisionRequired", true}});
  EXPECT_EQ(*foundation::readJson(*payload), Json(expected));
  EXPECT_GE(took, std::chrono::milliseconds(1900));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
}

}  // namespace
}  // namespace wayfern
