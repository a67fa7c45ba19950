#include "app/home_settings/launch_at_login/launch_at_login_model.hpp"

#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kReportSource = "launch_at_login";
constexpr std::string_view kSetEnabledOperation = "setEnabled(_:)";

}  // namespace

std::string launchAtLoginFailureText(const LaunchAtLoginError& error) {
  return error.domain + " (" + std::to_string(error.code) + "): " + error.localizedDescription;
}

void reportLaunchAtLoginFailure(const LaunchAtLoginError& error) {
  ReportableError reportable;
  reportable.description = launchAtLoginFailureText(error);
  reportable.debugDescription = reportable.description;
  reportable.domain = error.domain;
  reportable.code = error.code;
  reportable.localizedDescription = error.localizedDescription;
  recordNonFatalError(reportable, kReportSource, {{"operation", std::string(kSetEnabledOperation)}});
}

LaunchAtLoginModel::LaunchAtLoginModel(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

template <typename T>
void LaunchAtLoginModel::assign(LaunchAtLoginField field, T& member, T value) {
  if (member == value) return;
  member = std::move(value);
  observers_.notify(field);
}

boost::asio::awaitable<LaunchAtLoginStatus> LaunchAtLoginModel::readStatus() {
  auto reading = dependencies_.blocking->run([manager = dependencies_.manager] { return manager->status(); });
  co_return launchAtLoginStatus(co_await std::move(reading));
}

boost::asio::awaitable<bool> LaunchAtLoginModel::markInitialRegistrationAttempted() {
  auto marking = dependencies_.blocking->run([defaults = dependencies_.defaults] {
    return defaults->setBoolean(kInitialRegistrationAttemptedKey, true).has_value();
  });
  co_return co_await std::move(marking);
}

boost::asio::awaitable<void> LaunchAtLoginModel::refreshStatus() {
  if (isUpdating_) co_return;
  const LaunchAtLoginStatus read = co_await readStatus();
  // A change that started meanwhile reads the status itself when it ends.
  if (isUpdating_) co_return;
  assign(LaunchAtLoginField::status, status_, read);
}

boost::asio::awaitable<void> LaunchAtLoginModel::registerOnFirstLaunch() {
  auto reading = dependencies_.blocking->run([defaults = dependencies_.defaults] {
    return defaults->boolean(kInitialRegistrationAttemptedKey).value_or(false);
  });
  if (co_await std::move(reading)) co_return;
  // Without the flag stored, the next launch would register again, against a later "off" of the user.
  if (!co_await markInitialRegistrationAttempted()) co_return;
  co_await refreshStatus();
  if (!isOn(status_)) co_await setEnabled(true);
}

boost::asio::awaitable<void> LaunchAtLoginModel::setEnabled(bool enabled) {
  // A manual change before the first launch's attempt ends that attempt too.
  co_await markInitialRegistrationAttempted();
  if (isOn(status_) == enabled || isUpdating_) co_return;
  assign(LaunchAtLoginField::isUpdating, isUpdating_, true);
  assign(LaunchAtLoginField::failureCode, failureCode_, std::optional<std::string>());
  auto changing = dependencies_.blocking->run(
      [manager = dependencies_.manager, enabled] { return manager->setEnabled(enabled); });
  const auto changed = co_await std::move(changing);
  if (!changed) {
    if (dependencies_.reportFailure) dependencies_.reportFailure(changed.error());
    assign(LaunchAtLoginField::failureCode, failureCode_, std::optional(launchAtLoginFailureText(changed.error())));
  }
  assign(LaunchAtLoginField::status, status_, co_await readStatus());
  // The registration exists and waits for the user's approval, which the status already shows.
  if (enabled && status_ == LaunchAtLoginStatus::requiresApproval) {
    assign(LaunchAtLoginField::failureCode, failureCode_, std::optional<std::string>());
  }
  assign(LaunchAtLoginField::isUpdating, isUpdating_, false);
}

}  // namespace wayfern
