#include <sys/stat.h>

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>

#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/browser_integration/turn_source/testing/turn_source_client_run.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

const BrowserTurnSource kCompanionSource{"6f1c2a34-9b7e-4d10-8c55-0a1b2c3d4e5f", 4194307, 4242, "Chromium", "chromium"};
const auto kPreflightRegistration = foundation::Uuid::random();

// The window the retention check is asked about, and its answer after a delay.
struct RetentionScript {
  bool retained = true;
  std::chrono::milliseconds delay{0};
  std::optional<WindowIdentity> askedFor;
};

class CompanionSourcePreparationTest : public ::testing::Test {
 protected:
  void SetUp() override { ::chmod(root_.path().c_str(), 0700); }
  void TearDown() override {
    if (service_) service_->stop();
  }

  void startService(bool withReader) {
    MacOSBrowserTurnSourceServiceConfiguration configuration;
    configuration.resolver = [](std::string, std::string) -> boost::asio::awaitable<BrowserTurnSourceResolution> {
      co_return BrowserTurnSourceResolution::unavailable("turnNotObserved");
    };
    configuration.generation = generation_;
    configuration.taskExecutor = io_.get_executor();
    if (withReader) {
      MacOSRetainedAXWindowMetadataReader reader;
      reader.retentionCheck = [this](WindowIdentity identity, foundation::Uuid registration) -> boost::asio::awaitable<bool> {
        retention_.askedFor = identity;
        if (retention_.delay.count() > 0) {
          boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, retention_.delay);
          co_await timer.async_wait(boost::asio::use_awaitable);
        }
        co_return retention_.retained && registration == kPreflightRegistration;
      };
      reader.budget = std::chrono::seconds(1);
      configuration.retainedWindowMetadataReader = std::move(reader);
    }
    service_ = std::make_shared<MacOSBrowserTurnSourceService>(std::move(configuration));
    ASSERT_TRUE(service_->start(root_.path()));
    nonce_ = *service_->beginPreparation(kCompanionSource);
  }

  Json readyAnswer(const std::function<void(JsonObject&)>& change = {}) const {
    JsonObject window{{"activationId", kCompanionSource.activationID},
                      {"runtimeGeneration", generation_.lowercaseText()},
                      {"nativeWindowId", kCompanionSource.windowID},
                      {"processId", kCompanionSource.processID},
                      {"registrationId", kPreflightRegistration.lowercaseText()}};
    if (change) change(window);
    return JsonObject{{"status", "ready"}, {"preparedBrowserWindow", window}};
  }

  Json prepare(Json answer, std::optional<foundation::Uuid> nonce = std::nullopt) {
    return foundation::testing::runToEnd(io_, service_->prepareCompanionSource(kCompanionSource, nonce.value_or(nonce_), answer));
  }

  std::optional<std::string> storedResult() const { return service_->pendingPreparation(kCompanionSource)->result; }

  foundation::testing::TemporaryDirectory root_;
  boost::asio::io_context io_;
  foundation::Uuid generation_ = foundation::Uuid::random();
  RetentionScript retention_;
  std::shared_ptr<MacOSBrowserTurnSourceService> service_;
  foundation::Uuid nonce_;
};

const Json kReceiptInvalid =
    JsonObject{{"status", "failed"}, {"reason", "preflightPreparedReceiptInvalid"}, {"decisionRequired", true}};

TEST_F(CompanionSourcePreparationTest, AReadyAnswerForThisWindowAndGenerationIsKept) {
  startService(true);
  const auto answer = readyAnswer();
  EXPECT_EQ(prepare(answer), answer);
  EXPECT_EQ(storedResult(), *foundation::writeJson(answer));
  EXPECT_EQ(retention_.askedFor, (WindowIdentity{kCompanionSource.windowID, kCompanionSource.processID}));
}

TEST_F(CompanionSourcePreparationTest, AReceiptThatDoesNotMatchIsStoredAsInvalid) {
  startService(true);
  const std::vector<std::function<void(JsonObject&)>> changes = {
      [&](JsonObject& window) { window["runtimeGeneration"] = generation_.text(); },
      [](JsonObject& window) { window["nativeWindowId"] = 4194307.5; },
      [](JsonObject& window) { window["nativeWindowId"] = 4194308; },
      [](JsonObject& window) { window["processId"] = "4242"; },
      [](JsonObject& window) { window["activationId"] = "0e0f1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b"; },
      [](JsonObject& window) { window["registrationId"] = "registration"; },
      [](JsonObject& window) { window.erase("registrationId"); },
  };
  for (std::size_t index = 0; index < changes.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(prepare(readyAnswer(changes[index])), kReceiptInvalid);
    EXPECT_EQ(storedResult(), *foundation::writeJson(kReceiptInvalid));
  }
}

TEST_F(CompanionSourcePreparationTest, AWindowNoLongerObservedOrNoReaderGivesTheInvalidatedDiagnosis) {
  const auto invalidated = needsDiagnosisResult("preparedWindowObservationInvalidated");
  for (const bool withReader : {true, false}) {
    SCOPED_TRACE(withReader);
    if (service_) service_->stop();
    retention_.retained = false;
    startService(withReader);
    EXPECT_EQ(prepare(readyAnswer()), invalidated);
    EXPECT_EQ(storedResult(), *foundation::writeJson(invalidated));
  }
}

TEST_F(CompanionSourcePreparationTest, AnAnswerThatIsNotReadyIsStoredUnchanged) {
  startService(true);
  const Json failed = JsonObject{{"status", "failed"}, {"reason", "chromeNotRunning"}};
  EXPECT_EQ(prepare(failed), failed);
  EXPECT_EQ(storedResult(), *foundation::writeJson(failed));
  EXPECT_EQ(prepare(Json(JsonArray{1})), Json(JsonArray{1}));
}

TEST_F(CompanionSourcePreparationTest, AStaleNonceOrACancelledCheckStoresNothing) {
  startService(true);
  const auto interrupted = needsDiagnosisResult("companionPreparationInterrupted");
  EXPECT_EQ(prepare(readyAnswer(), foundation::Uuid::random()), interrupted);
  EXPECT_FALSE(storedResult());

  retention_.delay = std::chrono::milliseconds(5000);
  boost::asio::cancellation_signal cancel;
  auto result = foundation::testing::futureOfAwaitable(
      io_.get_executor(), service_->prepareCompanionSource(kCompanionSource, nonce_, readyAnswer()), cancel.slot());
  foundation::testing::runIoContextUntil(io_, [&] { return retention_.askedFor.has_value(); }, kWaitLimit);
  cancel.emit(boost::asio::cancellation_type::terminal);
  EXPECT_EQ(foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "preparation"),
            interrupted);
  EXPECT_FALSE(storedResult());
}

TEST_F(CompanionSourcePreparationTest, APreparationBegunAgainDuringTheCheckIsLeftUntouched) {
  startService(true);
  retention_.delay = std::chrono::milliseconds(200);
  auto result = foundation::testing::futureOfAwaitable(io_.get_executor(),
                                                       service_->prepareCompanionSource(kCompanionSource, nonce_, readyAnswer()));
  foundation::testing::runIoContextUntil(io_, [&] { return retention_.askedFor.has_value(); }, kWaitLimit);
  const auto renewed = service_->beginPreparation(kCompanionSource);
  EXPECT_EQ(foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "preparation"),
            needsDiagnosisResult("companionPreparationInterrupted"));
  EXPECT_EQ(service_->pendingPreparation(kCompanionSource)->nonce, renewed);
  EXPECT_FALSE(storedResult());
}

}  // namespace
}  // namespace wayfern
