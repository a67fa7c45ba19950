#pragma once
// The update driver of this build. Linux installations are updated by whatever installed them, and the
// build carries no update feed or signing key of its own, so the driver can never update: once
// started it reports, on the main executor, the configuration failure that says so, and it refuses
// every install request with noAvailableUpdate. It never reports an update or success.
#include <boost/asio/any_io_executor.hpp>

#include <string_view>

#include "app/home_settings/update/wayfern_application_updating.hpp"

namespace wayfern {

class UnconfiguredUpdateDriver final : public WayfernApplicationUpdating {
 public:
  static constexpr std::string_view kConfigurationMessage =
      "This build has no update feed, so it cannot update itself. Install a newer package of Corvane Talvo to "
      "update it.";

  explicit UnconfiguredUpdateDriver(boost::asio::any_io_executor mainExecutor)
      : mainExecutor_(std::move(mainExecutor)) {}

  void setEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
  void start() override;
  std::expected<void, WayfernUpdateFailure> installUpdate() override;

 private:
  const boost::asio::any_io_executor mainExecutor_;
  EventHandler handler_;
  bool started_ = false;
};

}  // namespace wayfern
