#pragma once
// The application updater as the update model drives it: the signed feed and its key come from the
// information dictionary, the engine replaces the package the program runs from, and a wake of the
// machine (the login manager's PrepareForSleep(false)) or a window becoming active asks for a check.
#include <boost/asio/any_io_executor.hpp>

#include <memory>

#include "app/feedback_telemetry/updates/macos_application_updater.hpp"
#include "app/home_settings/update/wayfern_application_updating.hpp"
#include "platform/application_package.hpp"
#include "platform/environment.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "platform/information_dictionary.hpp"

namespace wayfern {

// Keys of the information dictionary.
inline constexpr std::string_view kUpdateFeedURLKey = "CTUpdateFeedURL";
inline constexpr std::string_view kUpdatePublicKeyKey = "CTUpdatePublicKey";
inline constexpr std::string_view kBundleVersionKey = "CFBundleVersion";

struct ApplicationUpdateInputs {
  const platform::InformationDictionary* bundle = nullptr;
  platform::ApplicationPackage package;
  const platform::Environment& environment;
  boost::asio::any_io_executor main;
  std::shared_ptr<platform::http::HttpTransferThread> transfers;
};

// The driver of the update model.
std::shared_ptr<WayfernApplicationUpdating> composeApplicationUpdates(const ApplicationUpdateInputs& inputs);

}  // namespace wayfern
