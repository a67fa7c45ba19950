#include "app/home_settings/launch_at_login/launch_at_login_model.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <mutex>
#include <string>

#include "app/home_settings/launch_at_login/macos_launch_at_login_manager.hpp"
#include "app/home_settings/launch_at_login/testing/installed_application.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/main_context_driver.hpp"
#include "platform/file_user_defaults.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
constexpr auto kStep = 5ms;

// Answers with scripted status numbers and refusals; a change can be held until the test lets it go.
class ScriptedLoginItems final : public LaunchAtLoginManaging {
 public:
  std::int64_t status() override {
    const std::lock_guard lock(mutex_);
    return statusNumber;
  }
  std::expected<void, LaunchAtLoginError> setEnabled(bool enabled) override {
    std::shared_future<void> gate;
    {
      const std::lock_guard lock(mutex_);
      changes.push_back(enabled);
      gate = held;
    }
    if (gate.valid() && gate.wait_for(kWaitLimit) != std::future_status::ready) throw std::runtime_error("never released");
    const std::lock_guard lock(mutex_);
    statusNumber = statusAfterChange.value_or(enabled && !refusal ? kLoginItemEnabled : kLoginItemNotRegistered);
    if (refusal) return std::unexpected(*refusal);
    return {};
  }
  std::vector<bool> recordedChanges() {
    const std::lock_guard lock(mutex_);
    return changes;
  }

  std::mutex mutex_;
  std::int64_t statusNumber = kLoginItemNotRegistered;
  std::optional<std::int64_t> statusAfterChange;  // else enabled after a registration, not registered otherwise
  std::optional<LaunchAtLoginError> refusal;
  std::shared_future<void> held;
  std::vector<bool> changes;
};

const LaunchAtLoginError kRefusal{"POSIX", 13, "Permission denied: /home/u/.config/autostart/ai.corvane.talvo.desktop"};

class LaunchAtLoginModelTest : public ::testing::Test {
 protected:
  std::unique_ptr<LaunchAtLoginModel> makeModel(std::shared_ptr<LaunchAtLoginManaging> manager,
                                                std::shared_ptr<platform::UserDefaults> defaults) {
    auto model = std::make_unique<LaunchAtLoginModel>(LaunchAtLoginModel::Dependencies{
        .mainExecutor = main_.get_executor(),
        .manager = std::move(manager),
        .defaults = std::move(defaults),
        .blocking = &blocking_,
        .reportFailure = [this](const LaunchAtLoginError& error) { reports_.push_back(error); }});
    model->addChangeObserver([this](LaunchAtLoginField field) { changes_.push_back(field); });
    return model;
  }
  void run(boost::asio::awaitable<void> operation) {
    auto pending = main_.begin(std::move(operation));
    main_.finish(pending, kStep);
  }
  std::optional<bool> attemptedFlag(const platform::UserDefaults& defaults) {
    return defaults.boolean(LaunchAtLoginModel::kInitialRegistrationAttemptedKey);
  }

  foundation::BlockingExecutor blocking_;
  foundation::testing::MainContextDriver main_;
  std::shared_ptr<ScriptedLoginItems> items_ = std::make_shared<ScriptedLoginItems>();
  std::shared_ptr<platform::InMemoryUserDefaults> defaults_ = std::make_shared<platform::InMemoryUserDefaults>();
  std::vector<LaunchAtLoginError> reports_;
  std::vector<LaunchAtLoginField> changes_;
};

TEST(LaunchAtLoginStatusTest, SystemNumbersMapToTheStatus) {
  EXPECT_EQ(launchAtLoginStatus(0), LaunchAtLoginStatus::notRegistered);
  EXPECT_EQ(launchAtLoginStatus(1), LaunchAtLoginStatus::enabled);
  EXPECT_EQ(launchAtLoginStatus(2), LaunchAtLoginStatus::requiresApproval);
  for (const std::int64_t later : {3, 4, 99, -1}) EXPECT_EQ(launchAtLoginStatus(later), LaunchAtLoginStatus::unavailable);
}

// Real autostart entries and user defaults in temporary XDG folders.
TEST_F(LaunchAtLoginModelTest, TheFirstLaunchRegistersOnceAndALaterLaunchNeverAgain) {
  testing::InstalledApplication installed;
  const auto defaultsDirectory = installed.root() / "defaults";
  auto launch = [&] {
    auto defaults = std::shared_ptr<platform::FileUserDefaults>(
        platform::FileUserDefaults::open(defaultsDirectory, "ai.corvane.talvo").value());
    return std::pair{makeModel(std::make_shared<MacOSLaunchAtLoginManager>(installed.places()), defaults), defaults};
  };
  auto inode = [](const std::filesystem::path& path) {
    struct ::stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
  };

  auto [first, firstDefaults] = launch();
  run(first->refreshStatus());
  EXPECT_EQ(first->status(), LaunchAtLoginStatus::notRegistered);
  run(first->registerOnFirstLaunch());
  EXPECT_EQ(first->status(), LaunchAtLoginStatus::enabled);
  EXPECT_FALSE(first->failureCode());
  EXPECT_TRUE(std::filesystem::exists(installed.autostartEntry()));
  EXPECT_EQ(attemptedFlag(*firstDefaults), true);
  const auto defaultsFile = firstDefaults->file();
  const auto writtenOnce = inode(defaultsFile);
  ASSERT_NE(writtenOnce, 0u);
  // The user turns it off.
  run(first->setEnabled(false));
  EXPECT_EQ(first->status(), LaunchAtLoginStatus::notRegistered);
  EXPECT_FALSE(std::filesystem::exists(installed.autostartEntry()));
  EXPECT_EQ(inode(defaultsFile), writtenOnce) << "the key was written once";

  auto [second, secondDefaults] = launch();
  run(second->refreshStatus());
  run(second->registerOnFirstLaunch());
  EXPECT_EQ(second->status(), LaunchAtLoginStatus::notRegistered);
  EXPECT_FALSE(std::filesystem::exists(installed.autostartEntry())) << "nothing registered on a second launch";
  EXPECT_EQ(inode(defaultsFile), writtenOnce) << "nothing written on a second launch";
}

TEST_F(LaunchAtLoginModelTest, AFailedChangeShowsThePosixFailureText) {
  testing::InstalledApplication installed;
  foundation::testing::writeTestFile(installed.configHome() / "autostart", "not a folder");
  auto model = makeModel(std::make_shared<MacOSLaunchAtLoginManager>(installed.places()), defaults_);
  run(model->registerOnFirstLaunch());
  EXPECT_EQ(model->failureCode(), "POSIX (20): Not a directory: " + (installed.configHome() / "autostart").string());
  EXPECT_EQ(model->status(), LaunchAtLoginStatus::notRegistered);
  EXPECT_FALSE(model->isUpdating());
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].code, ENOTDIR);
}

// Registering without the flag stored would repeat at every launch, even after the user turned it off.
TEST_F(LaunchAtLoginModelTest, AFirstLaunchWhoseFlagCannotBeStoredRegistersNothing) {
  foundation::testing::TemporaryDirectory directory;
  auto defaults = std::shared_ptr<platform::FileUserDefaults>(
      platform::FileUserDefaults::open(directory.path(), "ai.corvane.talvo").value());
  foundation::testing::writeTestFile(defaults->file(), "not JSON");  // changes now fail; the file stays
  auto model = makeModel(items_, defaults);
  run(model->registerOnFirstLaunch());
  EXPECT_TRUE(items_->recordedChanges().empty());
  EXPECT_EQ(foundation::testing::readTestFile(defaults->file()), "not JSON");
}

TEST_F(LaunchAtLoginModelTest, AFirstLaunchAfterTheUserEnabledItRegistersNothing) {
  for (const std::int64_t already : {kLoginItemEnabled, kLoginItemRequiresApproval}) {
    items_->statusNumber = already;
    defaults_ = std::make_shared<platform::InMemoryUserDefaults>();
    auto model = makeModel(items_, defaults_);
    run(model->registerOnFirstLaunch());
    EXPECT_EQ(attemptedFlag(*defaults_), true);
    EXPECT_TRUE(items_->recordedChanges().empty()) << already;
  }
}

TEST_F(LaunchAtLoginModelTest, ARegistrationAwaitingApprovalShowsNoFailure) {
  // The system refuses, yet reports the registration waiting for the user's approval afterwards.
  items_->refusal = kRefusal;
  items_->statusAfterChange = kLoginItemRequiresApproval;
  auto model = makeModel(items_, defaults_);
  run(model->registerOnFirstLaunch());
  EXPECT_EQ(items_->recordedChanges(), std::vector{true});
  EXPECT_EQ(reports_, std::vector{kRefusal});
  EXPECT_EQ(model->status(), LaunchAtLoginStatus::requiresApproval);
  EXPECT_FALSE(model->failureCode());
}

TEST_F(LaunchAtLoginModelTest, AChangeOnlyHappensWhenTheStatusDiffers) {
  items_->statusNumber = kLoginItemRequiresApproval;
  auto model = makeModel(items_, defaults_);
  run(model->refreshStatus());
  run(model->setEnabled(true));
  EXPECT_TRUE(items_->recordedChanges().empty()) << "awaiting approval is already on";
  EXPECT_EQ(attemptedFlag(*defaults_), true) << "a manual change ends the first launch's attempt";
  run(model->setEnabled(false));
  EXPECT_EQ(items_->recordedChanges(), std::vector{false});
  EXPECT_EQ(model->status(), LaunchAtLoginStatus::notRegistered);
  run(model->setEnabled(false));
  EXPECT_EQ(items_->recordedChanges(), std::vector{false});
}

TEST_F(LaunchAtLoginModelTest, ARefusedChangeKeepsDomainCodeAndDescription) {
  items_->refusal = kRefusal;
  auto model = makeModel(items_, defaults_);
  run(model->setEnabled(true));
  EXPECT_EQ(model->failureCode(), "POSIX (13): Permission denied: /home/u/.config/autostart/ai.corvane.talvo.desktop");
  EXPECT_FALSE(model->isUpdating());
  EXPECT_EQ(model->status(), LaunchAtLoginStatus::notRegistered);
  EXPECT_EQ(reports_, std::vector{kRefusal});
  EXPECT_EQ(changes_, (std::vector{LaunchAtLoginField::isUpdating, LaunchAtLoginField::failureCode,
                                   LaunchAtLoginField::isUpdating}))
      << "observers hear only of values that changed";

  // The next attempt clears the old text when it starts.
  items_->refusal.reset();
  run(model->setEnabled(true));
  EXPECT_FALSE(model->failureCode());
  EXPECT_EQ(model->status(), LaunchAtLoginStatus::enabled);
}

TEST_F(LaunchAtLoginModelTest, WhileAChangeRunsOtherChangesAndRefreshesLeaveTheModelAlone) {
  std::promise<void> release;
  items_->held = release.get_future().share();
  auto model = makeModel(items_, defaults_);
  auto first = main_.begin(model->setEnabled(true));
  ASSERT_TRUE(main_.runUntil([&] { return model->isUpdating() && items_->recordedChanges().size() == 1; }, kStep));
  items_->statusNumber = kLoginItemEnabled;  // as the system would report midway
  run(model->setEnabled(true));
  run(model->refreshStatus());
  EXPECT_EQ(model->status(), LaunchAtLoginStatus::notRegistered) << "the refresh waited for the change";
  EXPECT_EQ(items_->recordedChanges(), std::vector{true});
  release.set_value();
  main_.finish(first, kStep);
  EXPECT_EQ(model->status(), LaunchAtLoginStatus::enabled);
  EXPECT_FALSE(model->isUpdating());
}

TEST_F(LaunchAtLoginModelTest, ARemovedObserverIsNotCalledAgainEvenWhenRemovedDuringANotification) {
  auto model = makeModel(items_, defaults_);
  std::vector<std::string> calls;
  std::uint64_t second = 0;
  // The first removes the second while both are told of the same change.
  const auto first = model->addChangeObserver([&](LaunchAtLoginField) {
    calls.push_back("first");
    model->removeChangeObserver(second);
  });
  second = model->addChangeObserver([&](LaunchAtLoginField) { calls.push_back("second"); });
  EXPECT_EQ(model->changeObserverCount(), 3U) << "the fixture's, then these two";

  items_->statusNumber = kLoginItemEnabled;
  run(model->refreshStatus());
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
  EXPECT_EQ(model->changeObserverCount(), 2U);

  model->removeChangeObserver(first);
  items_->statusNumber = kLoginItemNotRegistered;
  run(model->refreshStatus());
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
  EXPECT_EQ(model->changeObserverCount(), 1U);
  EXPECT_EQ(changes_, (std::vector{LaunchAtLoginField::status, LaunchAtLoginField::status}))
      << "the observer left in place hears of both changes";
}

}  // namespace
}  // namespace wayfern
