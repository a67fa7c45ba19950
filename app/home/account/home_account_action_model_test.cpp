// The home account model over the real account service: the account service stand-in over HTTPS, the
// real credential broker and native authenticator, whose loopback callback server the browser's sign-in
// page reaches over real HTTP.
#include "app/home/account/home_account_action_model.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/home/account/testing/home_account_world.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using stand_ins::AccountServiceStandIn;
using Case = CorvaneAccountState::Case;

constexpr auto kLongestWait = 30s;

using testing::SignInPerson;

// What the model showed after each change, copied on its thread.
struct Shown {
  CorvaneAccountState state;
  std::optional<HomeAccountSignInFailure> failure;
  int changes = 0;
};

class HomeAccountActionModelTest : public ::testing::Test {
 protected:
  ~HomeAccountActionModelTest() override {
    observation_.reset();
    world_.stop();
  }

  void compose(SignInPerson person) {
    service_ = world_.compose(person);
    makeModel(CorvaneAccountAccess{service_});
  }

  void makeModel(const CorvaneAccountAccess& access) {
    model_ = std::make_shared<HomeAccountActionModel>(access);
    model_->setObserver([this] {
      std::lock_guard lock(mutex_);
      shown_.state = model_->accountState();
      shown_.failure = model_->signInFailure();
      ++shown_.changes;
      changed_.notify_all();
    });
  }

  // Runs `body` on the model's thread (the io_context's) and gives its value.
  template <typename T>
  T await(boost::asio::awaitable<T> body) {
    auto done = foundation::testing::futureOfAwaitable(world_.io().get_executor(), std::move(body));
    if (done.wait_for(kLongestWait) != std::future_status::ready) throw std::runtime_error("the call did not end");
    return done.get();
  }
  void await(boost::asio::awaitable<void> body) {
    auto done = foundation::testing::futureOfAwaitable(world_.io().get_executor(), std::move(body));
    if (done.wait_for(kLongestWait) != std::future_status::ready) throw std::runtime_error("the call did not end");
    done.get();
  }
  template <typename Read>
  auto read(Read what) {
    return await([](std::shared_ptr<HomeAccountActionModel> model, Read reading) -> boost::asio::awaitable<decltype(what(*model))> {
      co_return reading(*model);
    }(model_, what));
  }

  void startObserving() {
    observation_.emplace(world_.io().get_executor(), model_->observeAccountState());
  }
  // Waits until what the model shows satisfies `condition`.
  Shown waitFor(std::function<bool(const Shown&)> condition) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kLongestWait, [&] { return condition(shown_); })) {
      ADD_FAILURE() << "the model never showed what was waited for; last state "
                    << static_cast<int>(shown_.state.kind());
    }
    return shown_;
  }
  Shown waitForState(Case kind) {
    return waitFor([kind](const Shown& shown) { return shown.state.kind() == kind; });
  }
  // A fresh service finds no credential and signs the user out.
  void reachSignedOut() {
    startObserving();
    (void)await(service_->refresh());
    waitFor([](const Shown& shown) { return shown.state.kind() == Case::signedOut || shown.state.kind() == Case::refreshFailed; });
  }
  std::vector<testing::LoggedEvent> signInEvents() const {
    std::vector<testing::LoggedEvent> events;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      if (event.name.starts_with("account_sign_in_") && event.name != "account_sign_in_result") events.push_back(event);
    }
    return events;
  }

  testing::IdleReportingQueue idleQueue_;
  testing::ScopedRecordingClient analytics_;
  // What the model's thread writes outlives that thread (the world's io_context ends first).
  std::mutex mutex_;
  std::condition_variable changed_;
  Shown shown_;
  testing::HomeAccountWorld world_;
  std::shared_ptr<CorvaneAccountService> service_;
  std::shared_ptr<HomeAccountActionModel> model_;
  std::optional<foundation::OwnedTask<void>> observation_;
};

TEST_F(HomeAccountActionModelTest, WithoutAnAccountServiceNothingStartsAndTheCredentialIsUnavailable) {
  makeModel(CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()});
  const CorvaneAccountState unavailable = CorvaneAccountState::RefreshFailed{
      std::nullopt, CorvaneAccountServiceFailure::credential(CorvaneCredentialFailure::unavailable())};
  EXPECT_EQ(model_->accountState(), unavailable);
  EXPECT_FALSE(model_->canSignIn());
  EXPECT_FALSE(model_->isAwaitingAccount());
  await(model_->observeAccountState());
  await(model_->signIn(CorvaneNativeLoginLocale::english, CorvaneTalvoTelemetrySurface::home, nullptr));
  await(model_->cancelSignIn());
  EXPECT_EQ(model_->accountState(), unavailable);
  EXPECT_EQ(model_->signInFailure(), std::nullopt);
  EXPECT_TRUE(signInEvents().empty());
}

TEST_F(HomeAccountActionModelTest, AnAccountNotYetKnownIsAwaitedAndASignInThenDoesNothing) {
  compose(SignInPerson::signsIn);
  EXPECT_EQ(model_->accountState().kind(), Case::idle);
  EXPECT_TRUE(model_->isAwaitingAccount());
  EXPECT_FALSE(model_->canSignIn());
  await(model_->signIn(CorvaneNativeLoginLocale::english, CorvaneTalvoTelemetrySurface::home, nullptr));
  EXPECT_TRUE(signInEvents().empty());
  EXPECT_TRUE(world_.accountService().requestsFor(AccountServiceStandIn::kUserInfoPath).empty());
}

TEST_F(HomeAccountActionModelTest, SignedOutASignInEndsSignedInAndIsReportedAsSucceeded) {
  compose(SignInPerson::signsIn);
  reachSignedOut();
  EXPECT_TRUE(read([](const HomeAccountActionModel& model) { return model.canSignIn(); }));
  EXPECT_FALSE(read([](const HomeAccountActionModel& model) { return model.isAwaitingAccount(); }));

  await(model_->signIn(CorvaneNativeLoginLocale::english, CorvaneTalvoTelemetrySurface::menuBar, nullptr));
  const auto shown = waitForState(Case::ready);
  EXPECT_EQ(shown.failure, std::nullopt);
  EXPECT_FALSE(read([](const HomeAccountActionModel& model) { return model.canSignIn(); }));
  const auto events = signInEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "account_sign_in_succeeded");
  EXPECT_EQ(events[0].parameters.at("surface"), foundation::Json("menu_bar"));
  EXPECT_FALSE(events[0].parameters.contains("failure_code"));
}

TEST_F(HomeAccountActionModelTest, AFailedSignInIsKeptForTheSheetAndReportedWithItsWholeCasePath) {
  compose(SignInPerson::hasNoBrowser);
  reachSignedOut();
  await(model_->signIn(CorvaneNativeLoginLocale::english, CorvaneTalvoTelemetrySurface::home, nullptr));

  const auto failure = read([](const HomeAccountActionModel& model) { return model.signInFailure(); });
  ASSERT_TRUE(failure);
  const auto& authentication = std::get<CorvaneAuthenticationFailure>(failure->corvane.payload());
  ASSERT_EQ(authentication.kind(), CorvaneAuthenticationFailure::Case::diagnosed);
  const auto events = signInEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "account_sign_in_failed");
  EXPECT_EQ(events[0].parameters.at("surface"), foundation::Json("home"));
  // The pipeline shortens a long value (the whole path is in corvaneAccountFailureDebugText's tests).
  const auto* code = findString(events[0].parameters, "failure_code");
  ASSERT_TRUE(code);
  EXPECT_TRUE(code->starts_with("Wayfern.CorvaneAccountServiceFailure.authentication(Wayfern.CorvaneAuthenticationFailure"))
      << *code;
  EXPECT_EQ(events[0].parameters.at("failure_category"), foundation::Json("authentication"));
  // A new sign-in clears the failure as it starts; dismissing the sheet clears it too.
  await([](std::shared_ptr<HomeAccountActionModel> model) -> boost::asio::awaitable<void> {
    model->setSignInFailure(std::nullopt);
    co_return;
  }(model_));
  EXPECT_EQ(read([](const HomeAccountActionModel& model) { return model.signInFailure(); }), std::nullopt);
}

TEST_F(HomeAccountActionModelTest, ACancelledSignInIsReportedAsCancelledWithNoFailure) {
  compose(SignInPerson::walksAway);
  reachSignedOut();
  auto signingIn = foundation::testing::futureOfAwaitable(
      world_.io().get_executor(), model_->signIn(CorvaneNativeLoginLocale::english, CorvaneTalvoTelemetrySurface::home, nullptr));
  waitForState(Case::signingIn);
  EXPECT_TRUE(read([](const HomeAccountActionModel& model) { return model.isAwaitingAccount(); }));

  await(model_->cancelSignIn());
  ASSERT_EQ(signingIn.wait_for(kLongestWait), std::future_status::ready);
  EXPECT_EQ(read([](const HomeAccountActionModel& model) { return model.signInFailure(); }), std::nullopt);
  const auto events = signInEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "account_sign_in_cancelled");
  EXPECT_EQ(events[0].parameters.at("surface"), foundation::Json("home"));
  EXPECT_FALSE(events[0].parameters.contains("failure_code"));
  EXPECT_FALSE(events[0].parameters.contains("failure_category"));
}

TEST_F(HomeAccountActionModelTest, ACancelWithoutARunningAttemptLeavesTheLastFailureInPlace) {
  compose(SignInPerson::hasNoBrowser);
  reachSignedOut();
  await(model_->signIn(CorvaneNativeLoginLocale::english, CorvaneTalvoTelemetrySurface::home, nullptr));
  const auto failed = read([](const HomeAccountActionModel& model) { return model.signInFailure(); });
  ASSERT_TRUE(failed);
  await(model_->cancelSignIn());
  EXPECT_EQ(read([](const HomeAccountActionModel& model) { return model.signInFailure(); }), failed);
}

TEST_F(HomeAccountActionModelTest, AStateEqualToTheShownOneTellsNoReader) {
  compose(SignInPerson::signsIn);
  reachSignedOut();
  const int changes = waitFor([](const Shown&) { return true; }).changes;
  // A new observation's first state is the one already shown: no reader hears of it. The refresh after
  // it passes through `refreshing` and back: two changes, in order after that first state.
  startObserving();
  (void)await(service_->refresh());
  waitFor([changes](const Shown& shown) { return shown.changes >= changes + 2; });
  std::lock_guard lock(mutex_);
  EXPECT_EQ(shown_.changes, changes + 2);
  EXPECT_NE(shown_.state.kind(), Case::refreshing);
}

}  // namespace
}  // namespace wayfern
