// The relay over the real integration handle and service on real files in a temporary home; the
// preflight, the invalidation and the failure report, which belong to the agent runtime, are recorders.
#include "app/browser_integration/companion_relay/companion_browser_connection_preparation_relay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <boost/asio/io_context.hpp>

#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"
#include "app/browser_integration/testing/integration_handle_context.hpp"
#include "app/browser_integration/testing/integration_service_fixture.hpp"
#include "app/browser_integration/testing/scripted_integration_service.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/death_test_folders.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using Relay = CompanionBrowserConnectionPreparationRelay;
using Distribution = CorvaneZurireviChromeDistribution;
using Handle = CorvaneZurireviBrowserIntegrationHandle;
using IntegrationFailure = CorvaneZurireviBrowserIntegrationFailure;
using SetupFailure = ConversationBrowserConnectionSetupFailure;

AgentCompanionSubmissionSource sourceOn(std::string bundleIdentifier) {
  return {CompanionActivationID{foundation::Uuid::random()}, WindowIdentity{77, 4242}, "Google Chrome",
          std::move(bundleIdentifier)};
}

std::shared_ptr<testing::ScriptedIntegrationService> failingWith(IntegrationFailure failure) {
  auto service = std::make_shared<testing::ScriptedIntegrationService>();
  service->registrationFailure = std::move(failure);
  return service;
}

class PreparationRelayTest : public ::testing::Test, protected testing::IntegrationHandleContext {
 protected:
  // The agent runtime's side, recorded; the preflight waits for the test while `holdPreflight`.
  Relay::Configuration configuration(std::shared_ptr<Handle> handle) {
    return {.integration = std::move(handle),
            .preflight = [this](AgentCompanionSubmissionSource source) -> boost::asio::awaitable<VadedJSONValue> {
              preflights_.push_back(source);
              if (!holdPreflight_) co_return VadedJSONValue(VadedJSONObject{{"title", "Inbox"}});
              auto reply = std::make_shared<foundation::OneShot<VadedJSONValue>>();
              heldPreflights_.push_back(reply);
              co_return co_await reply->wait();
            },
            .invalidate = [this](AgentCompanionSubmissionSource source) -> boost::asio::awaitable<void> {
              invalidated_.push_back(source);
              co_return;
            },
            .recordFailure = [this](AgentCompanionSubmissionSource source,
                                    VadedJSONValue evidence) -> boost::asio::awaitable<void> {
              failures_.push_back({std::move(source), std::move(evidence)});
              co_return;
            }};
  }
  // Runs until the attempt of `source` has left "preparing".
  void pumpPastPreparing(const AgentCompanionSubmissionSource& source) {
    pump([&] { return member(evidenceOf(source), "status") != R"("preparing")"; });
  }
  const VadedJSONValue& evidenceOf(const AgentCompanionSubmissionSource& source) const {
    return relay_->entry(source.activationID)->evidence;
  }
  static std::string member(const VadedJSONValue& evidence, std::string_view name) {
    const auto* value = foundation::findMember(*evidence.ifObject(), name);
    return value == nullptr ? "<absent>" : foundation::writeJson(*value).value();
  }
  bool manifestExists(Distribution distribution) const {
    return std::filesystem::exists(fixture_.store(distribution).destination().manifestPath);
  }

  testing::IntegrationServiceFixture fixture_;
  std::shared_ptr<Handle> handle_ =
      handleOver(CorvaneZurireviBrowserIntegrationAccess::available(std::shared_ptr(fixture_.service())));
  std::shared_ptr<Relay> relay_ = Relay::make(io_.get_executor());
  bool holdPreflight_ = false;
  std::vector<std::shared_ptr<foundation::OneShot<VadedJSONValue>>> heldPreflights_;
  std::vector<AgentCompanionSubmissionSource> preflights_;
  std::vector<AgentCompanionSubmissionSource> invalidated_;
  std::vector<std::pair<AgentCompanionSubmissionSource, VadedJSONValue>> failures_;
};

TEST_F(PreparationRelayTest, OnlyACompanionOnEitherChromeGetsAnEntry) {
  relay_->configure(configuration(handle_));
  for (const auto* bundle : {"org.xfce.mousepad", "org.chromium.Chromium", "com.google.chrome", "com.google.Chrome "}) {
    const auto source = sourceOn(bundle);
    relay_->registerSource(source);
    EXPECT_EQ(relay_->entry(source.activationID), nullptr) << bundle;
  }
  pump();
  EXPECT_TRUE(preflights_.empty());
  EXPECT_FALSE(manifestExists(Distribution::stable));
}

TEST_F(PreparationRelayTest, AnEntryWaitsForTheConfigurationThenPreparesObservesAndCompletes) {
  holdPreflight_ = true;
  const auto source = sourceOn("com.google.Chrome");
  relay_->registerSource(source);
  pump();
  const auto pending = foundation::readJson(R"({"status":"pending","stage":"runtimeAttachment",
      "source":{"activationID":")" + source.activationID.rawValue.lowercaseText() +
                                            R"(","nativeWindowID":77,"processID":4242,
      "bundleIdentifier":"com.google.Chrome","applicationDisplayName":"Google Chrome"},
      "ownedRegistrationPrepared":false,"userInteractionRequested":false,"pageOperationPerformed":false,
      "targetSelected":false})");
  EXPECT_EQ(evidenceOf(source), *pending);
  EXPECT_FALSE(relay_->entry(source.activationID)->attemptStarted);

  relay_->configure(configuration(handle_));
  EXPECT_EQ(member(evidenceOf(source), "status"), R"("preparing")");
  EXPECT_EQ(member(evidenceOf(source), "stage"), R"("ownedRegistration")");
  pumpPastPreparing(source);
  EXPECT_EQ(member(evidenceOf(source), "status"), R"("observing")");
  EXPECT_EQ(member(evidenceOf(source), "stage"), R"("sourceWindowPreflight")");
  EXPECT_EQ(member(evidenceOf(source), "ownedRegistrationPrepared"), "true");
  EXPECT_TRUE(manifestExists(Distribution::stable));
  EXPECT_FALSE(manifestExists(Distribution::chromeForTesting));

  // A second registration starts no second attempt (a second configuration stops the process: below).
  relay_->registerSource(source);
  pump();
  ASSERT_EQ(heldPreflights_.size(), 1u);

  heldPreflights_[0]->resume(VadedJSONValue(VadedJSONObject{{"title", "Inbox - Google Chrome - Work"}}));
  pump();
  EXPECT_EQ(member(evidenceOf(source), "status"), R"("completed")");
  EXPECT_EQ(member(evidenceOf(source), "observation"), R"({"title":"Inbox - Google Chrome - Work"})");
  EXPECT_EQ(member(evidenceOf(source), "reason"), "<absent>");
  pump();
  EXPECT_EQ(relay_->entry(source.activationID)->task, nullptr);
  EXPECT_TRUE(failures_.empty());
  EXPECT_TRUE(invalidated_.empty());
}

struct CompanionApplicationCase {
  const char* application;
  Distribution prepared;
  Distribution untouched;
};

class PreparationRelayDistributionTest : public PreparationRelayTest,
                                         public ::testing::WithParamInterface<CompanionApplicationCase> {};

// By the design's identifier or as the desktop names the browser's windows.
TEST_P(PreparationRelayDistributionTest, ACompanionOnEitherChromePreparesItsOwnDistribution) {
  const auto& c = GetParam();
  relay_->configure(configuration(handle_));
  const auto source = sourceOn(c.application);
  relay_->registerSource(source);
  ASSERT_NE(relay_->entry(source.activationID), nullptr);
  pumpPastPreparing(source);
  EXPECT_EQ(member(evidenceOf(source), "status"), R"("completed")") << member(evidenceOf(source), "details");
  EXPECT_TRUE(manifestExists(c.prepared));
  EXPECT_FALSE(manifestExists(c.untouched));
}

INSTANTIATE_TEST_SUITE_P(
    CompanionApplications, PreparationRelayDistributionTest,
    ::testing::Values(
        CompanionApplicationCase{"com.google.chrome.for.testing", Distribution::chromeForTesting, Distribution::stable},
        CompanionApplicationCase{"chromium", Distribution::chromeForTesting, Distribution::stable},
        CompanionApplicationCase{"com.google.Chrome", Distribution::stable, Distribution::chromeForTesting},
        CompanionApplicationCase{"google-chrome", Distribution::stable, Distribution::chromeForTesting}),
    [](const ::testing::TestParamInfo<CompanionApplicationCase>& param) {
      std::string name = param.param.application;
      std::ranges::replace_if(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
      return name;
    });

TEST_F(PreparationRelayTest, AFailedPreparationIsReportedAndACancelledOneIsNot) {
  const struct {
    const char* name;
    std::function<std::shared_ptr<Handle>()> handle;
    const char* status;
    const char* reason;
    bool decisionRequired;
  } cases[] = {
      {"another program's manifest",
       [this] {
         const std::filesystem::path foreign = fixture_.store(Distribution::stable).destination().manifestPath;
         std::filesystem::create_directories(foreign.parent_path());
         foundation::testing::writeTestFile(foreign, "{}");
         return handle_;
       },
       "failed", "corvaneZurireviManifestConflict", true},
      {"an operation in progress",
       [this] {
         return handleOver(CorvaneZurireviBrowserIntegrationAccess::available(
             failingWith(IntegrationFailure::operationInProgress())));
       },
       "failed", "corvaneZurireviBrowserOperationInProgress", true},
      {"no composed integration",
       [this] { return handleOver(CorvaneZurireviBrowserIntegrationAccess::unavailable("x")); }, "failed",
       "corvaneZurireviCompositionUnavailable", true},
      {"the operation cancelled in the integration",
       [this] {
         return handleOver(
             CorvaneZurireviBrowserIntegrationAccess::available(failingWith(IntegrationFailure::cancelled())));
       },
       "cancelled", "corvaneZurireviBrowserOperationCancelled", false},
  };
  for (const auto& c : cases) {
    relay_ = Relay::make(io_.get_executor());
    failures_.clear();
    relay_->configure(configuration(c.handle()));
    const auto source = sourceOn("com.google.Chrome");
    relay_->registerSource(source);
    pumpPastPreparing(source);
    pump();
    const auto& evidence = evidenceOf(source);
    EXPECT_EQ(member(evidence, "status"), std::string("\"") + c.status + "\"") << c.name;
    EXPECT_EQ(member(evidence, "reason"), std::string("\"") + c.reason + "\"") << c.name;
    EXPECT_EQ(member(evidence, "decisionRequired"), c.decisionRequired ? "true" : "false") << c.name;
    EXPECT_EQ(member(evidence, "stage"), R"("ownedRegistration")") << c.name;
    EXPECT_EQ(member(evidence, "ownedRegistrationPrepared"), "false") << c.name;
    EXPECT_NE(member(evidence, "details"), R"("")") << c.name;
    EXPECT_EQ(member(evidence, "observation"), "<absent>") << c.name;
    if (c.decisionRequired) {
      ASSERT_EQ(failures_.size(), 1u) << c.name;
      EXPECT_EQ(failures_[0].first, source) << c.name;
      EXPECT_EQ(failures_[0].second, evidence) << c.name;
    } else {
      EXPECT_TRUE(failures_.empty()) << c.name;
    }
    EXPECT_TRUE(preflights_.empty()) << c.name;
  }
  EXPECT_TRUE(invalidated_.empty());
}

TEST_F(PreparationRelayTest, ACompanionThatStopsWhileTheHandleIsBusyRecordsNothing) {
  auto earlier = holdSlot(*handle_, Distribution::stable);

  relay_->configure(configuration(handle_));
  const auto source = sourceOn("com.google.Chrome");
  relay_->registerSource(source);
  pump([&] { return handle_->operationWaiters().size() == 1; });
  advance(std::chrono::milliseconds(100));
  ASSERT_EQ(handle_->operationWaiters().size(), 1u);
  EXPECT_EQ(member(evidenceOf(source), "status"), R"("preparing")");

  relay_->cancel(source.activationID);
  EXPECT_EQ(relay_->entry(source.activationID), nullptr);
  advance(std::chrono::milliseconds(100));
  EXPECT_TRUE(handle_->operationWaiters().empty());
  EXPECT_EQ(invalidated_.size(), 1u);
  EXPECT_TRUE(failures_.empty());
  EXPECT_TRUE(preflights_.empty());

  earlier.release->resume(std::expected<void, SetupFailure>{});
  EXPECT_TRUE(settled(std::move(earlier.result)).has_value());
}

TEST_F(PreparationRelayTest, ACompanionThatStopsDuringThePreflightIsInvalidatedAndItsSuccessorKeepsItsOwnEvidence) {
  holdPreflight_ = true;
  relay_->configure(configuration(handle_));
  const auto source = sourceOn("com.google.Chrome");
  relay_->registerSource(source);
  pump([&] { return heldPreflights_.size() == 1; });
  ASSERT_EQ(heldPreflights_.size(), 1u);

  relay_->cancel(source.activationID);
  // The same activation comes back while the stale attempt ends.
  relay_->registerSource(source);
  pump([&] { return heldPreflights_.size() == 2; });
  pump();
  // One invalidation from the cancel, one from the stale attempt after its preflight.
  EXPECT_EQ(invalidated_.size(), 2u);
  ASSERT_EQ(heldPreflights_.size(), 2u);
  EXPECT_EQ(member(evidenceOf(source), "status"), R"("observing")");

  heldPreflights_[1]->resume(VadedJSONValue(VadedJSONObject{{"title", "second"}}));
  pump();
  EXPECT_EQ(member(evidenceOf(source), "observation"), R"({"title":"second"})");
  EXPECT_EQ(invalidated_.size(), 2u);
  EXPECT_TRUE(failures_.empty());
}

TEST_F(PreparationRelayTest, CancellingWithoutAConfigurationInvalidatesNothing) {
  const auto source = sourceOn("com.google.Chrome");
  relay_->registerSource(source);
  relay_->cancel(source.activationID);
  relay_->cancel(source.activationID);
  relay_->configure(configuration(handle_));
  pump();
  EXPECT_EQ(relay_->entry(source.activationID), nullptr);
  EXPECT_TRUE(invalidated_.empty());
  EXPECT_TRUE(preflights_.empty());
}

// The composition configures the relay once; a second configuration is a composition that ran twice.
TEST_F(PreparationRelayTest, ASecondConfigurationStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  relay_->configure(configuration(handle_));
  const foundation::testing::DeathTestFolders childFolders;
  EXPECT_DEATH(relay_->configure(configuration(handle_)),
               "contract violation: the companions' browser preparation relay is configured once");
}

}  // namespace
}  // namespace wayfern
