#pragma once
// For the account page's model tests: the settings account model over the real account service (the
// account service stand-in over HTTPS, the real credential broker and native authenticator reached by
// the browser's sign-in page over real HTTP), run on the service's io_context thread as its main thread,
// with what the model showed after each change and the account events analytics received.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/home/account/testing/home_account_world.hpp"
#include "app/settings_window/account/settings_account_usage_model.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern::testing {

inline constexpr std::chrono::seconds kSettingsAccountLongestWait{30};

// What the model showed after each change, copied on its thread.
struct Shown {
  CorvaneAccountState state;
  std::optional<CorvaneAccountServiceFailure> signInFailure;
  std::optional<CorvaneAccountServiceFailure> signOutFailure;
  std::optional<CorvaneRemoteSignOutFailure> remoteSignOutFailure;
  int changes = 0;
};

class SettingsAccountModelFixture : public ::testing::Test {
 protected:
  ~SettingsAccountModelFixture() override {
    observation_.reset();
    world_.stop();
  }

  void compose(SignInPerson person) {
    service_ = world_.compose(person);
    model_ = SettingsAccountUsageModel::create(service_);
    model_->setObserver([this] {
      std::lock_guard lock(mutex_);
      shown_.state = model_->state();
      shown_.signInFailure = model_->signInFailure();
      shown_.signOutFailure = model_->signOutFailure();
      shown_.remoteSignOutFailure = model_->remoteSignOutFailure();
      ++shown_.changes;
      changed_.notify_all();
    });
  }

  // Runs `body` on the model's thread (the io_context's) to its end.
  void await(boost::asio::awaitable<void> body) {
    auto done = foundation::testing::futureOfAwaitable(world_.io().get_executor(), std::move(body));
    if (done.wait_for(kSettingsAccountLongestWait) != std::future_status::ready) throw std::runtime_error("the call did not end");
    done.get();
  }
  template <typename Read>
  auto read(Read reading) {
    using Value = decltype(reading(*model_));
    auto done = foundation::testing::futureOfAwaitable(
        world_.io().get_executor(),
        [](std::shared_ptr<SettingsAccountUsageModel> model, Read what) -> boost::asio::awaitable<Value> {
          co_return what(*model);
        }(model_, reading));
    if (done.wait_for(kSettingsAccountLongestWait) != std::future_status::ready) throw std::runtime_error("the read did not end");
    return done.get();
  }

  void startObserving() { observation_.emplace(world_.io().get_executor(), model_->observeAccountState()); }
  Shown waitFor(std::function<bool(const Shown&)> condition) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kSettingsAccountLongestWait, [&] { return condition(shown_); })) {
      ADD_FAILURE() << "the model never showed what was waited for; last state " << static_cast<int>(shown_.state.kind());
    }
    return shown_;
  }
  Shown waitForState(CorvaneAccountState::Case kind) {
    return waitFor([kind](const Shown& shown) { return shown.state.kind() == kind; });
  }
  // A fresh service finds no credential and signs the user out.
  void reachSignedOut() {
    startObserving();
    await([](std::shared_ptr<CorvaneAccountService> service) -> boost::asio::awaitable<void> {
      (void)co_await service->refresh();
    }(service_));
    waitForState(CorvaneAccountState::Case::signedOut);
  }
  void reachSignedIn() {
    reachSignedOut();
    await(model_->signIn(CorvaneNativeLoginLocale::english, nullptr));
    waitForState(CorvaneAccountState::Case::ready);
  }
  std::vector<LoggedEvent> accountEvents() const {
    std::vector<LoggedEvent> events;
    for (const auto& event : analytics_->callsOf<LoggedEvent>()) {
      const bool signIn = event.name.starts_with("account_sign_in_") && event.name != "account_sign_in_result";
      const bool signOut = event.name.starts_with("account_sign_out_") && event.name != "account_sign_out_result";
      if (signIn || signOut) events.push_back(event);
    }
    return events;
  }
  static void expectSettingsEvent(const LoggedEvent& event, std::string_view name, bool withFailure) {
    EXPECT_EQ(event.name, name);
    EXPECT_EQ(event.parameters.at("surface"), foundation::Json("settings"));
    EXPECT_EQ(event.parameters.contains("failure_code"), withFailure) << event.name;
    EXPECT_EQ(event.parameters.contains("failure_category"), withFailure) << event.name;
  }

  IdleReportingQueue idleQueue_;
  ScopedRecordingClient analytics_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Shown shown_;
  HomeAccountWorld world_;
  std::shared_ptr<CorvaneAccountService> service_;
  std::shared_ptr<SettingsAccountUsageModel> model_;
  std::optional<foundation::OwnedTask<void>> observation_;
};


}  // namespace wayfern::testing
