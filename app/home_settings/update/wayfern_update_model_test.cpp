#include "app/home_settings/update/wayfern_update_model.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>


namespace wayfern {
namespace {

using UpdatePhase = WayfernUpdatePhase;
using UpdateEvent = WayfernUpdateEvent;
using UpdateFailure = WayfernUpdateFailure;

// The driver the model is given, scripted by the test (in-process: the model only calls an interface).
class ScriptedUpdateDriver final : public WayfernApplicationUpdating {
 public:
  void setEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
  void start() override { ++starts; }
  std::expected<void, WayfernUpdateFailure> installUpdate() override {
    ++installs;
    if (refusal) return std::unexpected(*refusal);
    return {};
  }
  void emit(const UpdateEvent& event) {
    if (handler_) handler_(event);
  }

  int starts = 0;
  int installs = 0;
  std::optional<UpdateFailure> refusal;

 private:
  EventHandler handler_;
};

struct UpdateReport {
  UpdateFailure failure;
  std::string operation;
  friend bool operator==(const UpdateReport&, const UpdateReport&) = default;
};

const WayfernAvailableUpdate kOfferedUpdate{"2.1.0", "2100"};
const auto kUpdateCheckedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
const UpdateFailure kUpdateCheckFailed{UpdateFailure::checkFailed{-1009, "offline"}};
const UpdateFailure kNoOfferedUpdate{UpdateFailure::noAvailableUpdate{}};
const UpdateFailure kInstallationSessionBusy{UpdateFailure::installationSessionInProgress{}};

class WayfernUpdateModelTest : public ::testing::Test {
 protected:
  WayfernUpdateModelTest() {
    model_->addPhaseObserver([this] { ++notifications_; });
  }
  void enter(const UpdateEvent& event) { driver_->emit(event); }

  std::shared_ptr<ScriptedUpdateDriver> driver_ = std::make_shared<ScriptedUpdateDriver>();
  std::vector<UpdateReport> reports_;
  std::shared_ptr<WayfernUpdateModel> model_ = WayfernUpdateModel::create(
      driver_, [this](const UpdateFailure& failure, std::string_view operation) {
        reports_.push_back({failure, std::string(operation)});
      });
  int notifications_ = 0;
};

TEST_F(WayfernUpdateModelTest, EventsBecomePhasesAndOnlyUnexpectedFailuresAreReported) {
  const struct {
    const char* name;
    UpdatePhase before;
    UpdateEvent event;
    UpdatePhase after;
    std::vector<UpdateReport> reports;
  } cases[] = {
      {"checking", {UpdatePhase::idle{}}, {UpdateEvent::checking{}}, {UpdatePhase::checking{}}, {}},
      {"up to date", {UpdatePhase::checking{}}, {UpdateEvent::upToDate{kUpdateCheckedAt}}, {UpdatePhase::upToDate{kUpdateCheckedAt}}, {}},
      {"available", {UpdatePhase::checking{}}, {UpdateEvent::available{kOfferedUpdate}}, {UpdatePhase::available{kOfferedUpdate}}, {}},
      {"a failed check", {UpdatePhase::checking{}}, {UpdateEvent::failed{kUpdateCheckFailed}}, {UpdatePhase::failed{kUpdateCheckFailed}}, {}},
      {"no update", {UpdatePhase::idle{}}, {UpdateEvent::failed{kNoOfferedUpdate}}, {UpdatePhase::failed{kNoOfferedUpdate}}, {{kNoOfferedUpdate, "update"}}},
      {"retryable, busy session", {UpdatePhase::installing{kOfferedUpdate}}, {UpdateEvent::retryableFailure{kOfferedUpdate, kInstallationSessionBusy}},
       {UpdatePhase::retryableFailure{kOfferedUpdate, kInstallationSessionBusy}}, {}},
      {"retryable, no update", {UpdatePhase::available{kOfferedUpdate}}, {UpdateEvent::retryableFailure{kOfferedUpdate, kNoOfferedUpdate}},
       {UpdatePhase::retryableFailure{kOfferedUpdate, kNoOfferedUpdate}}, {{kNoOfferedUpdate, "update"}}},
      {"applications folder", {UpdatePhase::available{kOfferedUpdate}}, {UpdateEvent::requiresApplicationsFolder{"Move it"}},
       {UpdatePhase::requiresApplicationsFolder{"Move it"}}, {}},
      {"after the applications folder", {UpdatePhase::requiresApplicationsFolder{std::nullopt}}, {UpdateEvent::available{kOfferedUpdate}},
       {UpdatePhase::requiresApplicationsFolder{std::nullopt}}, {}},
      {"a failure after the applications folder", {UpdatePhase::requiresApplicationsFolder{std::nullopt}},
       {UpdateEvent::failed{kNoOfferedUpdate}}, {UpdatePhase::requiresApplicationsFolder{std::nullopt}}, {}},
      {"checking while installing", {UpdatePhase::installing{kOfferedUpdate}}, {UpdateEvent::checking{}}, {UpdatePhase::installing{kOfferedUpdate}}, {}},
      {"a failure while installing", {UpdatePhase::installing{kOfferedUpdate}}, {UpdateEvent::failed{kUpdateCheckFailed}},
       {UpdatePhase::failed{kUpdateCheckFailed}}, {}},
      {"up to date while installing", {UpdatePhase::installing{kOfferedUpdate}}, {UpdateEvent::upToDate{kUpdateCheckedAt}},
       {UpdatePhase::upToDate{kUpdateCheckedAt}}, {}},
  };
  for (const auto& row : cases) {
    auto driver = std::make_shared<ScriptedUpdateDriver>();
    std::vector<UpdateReport> reports;
    auto model = WayfernUpdateModel::create(driver, [&](const UpdateFailure& failure, std::string_view operation) {
      reports.push_back({failure, std::string(operation)});
    });
    // The phase before, reached through the events and the install request that lead to it.
    if (std::holds_alternative<UpdatePhase::requiresApplicationsFolder>(row.before.value)) {
      driver->emit({UpdateEvent::requiresApplicationsFolder{std::nullopt}});
    } else if (std::holds_alternative<UpdatePhase::installing>(row.before.value)) {
      driver->emit({UpdateEvent::available{kOfferedUpdate}});
      model->installAvailableUpdate();
    } else if (const auto* available = std::get_if<UpdatePhase::available>(&row.before.value)) {
      driver->emit({UpdateEvent::available{available->update}});
    } else if (std::holds_alternative<UpdatePhase::checking>(row.before.value)) {
      driver->emit({UpdateEvent::checking{}});
    }
    ASSERT_EQ(model->phase(), row.before) << row.name;
    driver->emit(row.event);
    EXPECT_EQ(model->phase(), row.after) << row.name;
    EXPECT_EQ(reports, row.reports) << row.name;
  }
}

TEST_F(WayfernUpdateModelTest, TheDriverStartsOnce) {
  EXPECT_FALSE(model_->hasStarted());
  model_->start();
  model_->start();
  EXPECT_TRUE(model_->hasStarted());
  EXPECT_EQ(driver_->starts, 1);
}

TEST_F(WayfernUpdateModelTest, InstallingTakesTheOfferedUpdateAndLaterEventsMoveOn) {
  enter({UpdateEvent::available{kOfferedUpdate}});
  model_->installAvailableUpdate();
  EXPECT_EQ(model_->phase(), (UpdatePhase{UpdatePhase::installing{kOfferedUpdate}}));
  model_->installAvailableUpdate();
  EXPECT_EQ(driver_->installs, 1) << "a second request finds installing";
  enter({UpdateEvent::upToDate{kUpdateCheckedAt}});
  EXPECT_EQ(model_->phase(), (UpdatePhase{UpdatePhase::upToDate{kUpdateCheckedAt}}));
  EXPECT_EQ(notifications_, 3);

  // From a retryable failure, the update it carries.
  const WayfernAvailableUpdate retried{"2.2.0", "2200"};
  enter({UpdateEvent::retryableFailure{retried, kUpdateCheckFailed}});
  model_->installAvailableUpdate();
  EXPECT_EQ(model_->phase(), (UpdatePhase{UpdatePhase::installing{retried}}));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(WayfernUpdateModelTest, InstallingFromAnyOtherPhaseDoesNothing) {
  const UpdateEvent leading[] = {UpdateEvent{UpdateEvent::checking{}}, UpdateEvent{UpdateEvent::upToDate{kUpdateCheckedAt}}, UpdateEvent{UpdateEvent::failed{kNoOfferedUpdate}},
                           UpdateEvent{UpdateEvent::requiresApplicationsFolder{std::nullopt}}};
  model_->installAvailableUpdate();  // idle
  for (const auto& event : leading) {
    enter(event);
    const UpdatePhase before = model_->phase();
    model_->installAvailableUpdate();
    EXPECT_EQ(model_->phase(), before);
  }
  EXPECT_EQ(driver_->installs, 0);
}

TEST_F(WayfernUpdateModelTest, ARefusedInstallKeepsABusySessionRetryableAndFailsOtherwise) {
  enter({UpdateEvent::available{kOfferedUpdate}});
  driver_->refusal = kInstallationSessionBusy;
  model_->installAvailableUpdate();
  EXPECT_EQ(model_->phase(), (UpdatePhase{UpdatePhase::retryableFailure{kOfferedUpdate, kInstallationSessionBusy}}));
  EXPECT_TRUE(reports_.empty());

  driver_->refusal = kNoOfferedUpdate;
  model_->installAvailableUpdate();
  EXPECT_EQ(model_->phase(), (UpdatePhase{UpdatePhase::failed{kNoOfferedUpdate}}));
  EXPECT_EQ(reports_, (std::vector<UpdateReport>{{kNoOfferedUpdate, "update_install"}}));
}

TEST_F(WayfernUpdateModelTest, EventsAfterTheModelIsGoneAreDropped) {
  auto driver = std::make_shared<ScriptedUpdateDriver>();
  WayfernUpdateModel::create(driver, {});
  driver->emit({UpdateEvent::checking{}});  // no model to reach; nothing happens
  SUCCEED();
}

TEST(UpdateFailureReportingTest, FailuresReadAsTheirCasesWithPayloads) {
  const auto error = reportableError(kUpdateCheckFailed);
  EXPECT_EQ(error.description, R"(checkFailed(code: -1009, message: "offline"))");
  EXPECT_EQ(error.domain, "Wayfern.WayfernUpdateFailure");
  EXPECT_EQ(error.code, 1);
  EXPECT_EQ(reportableError(kInstallationSessionBusy).description, "installationSessionInProgress");
}

}  // namespace
}  // namespace wayfern
