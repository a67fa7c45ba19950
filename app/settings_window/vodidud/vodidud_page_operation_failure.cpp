#include "app/settings_window/vodidud/vodidud_page_operation_failure.hpp"

#include <string_view>

#include "app/home/account/corvane_account_failure_debug_text.hpp"

namespace wayfern {

namespace {

constexpr std::string_view kConnectionFailureType = "Wayfern.VodiDUDConnectionFailure.";
constexpr std::string_view kAccountFailureType = "Wayfern.CorvaneAccountServiceFailure.";

}  // namespace

std::string VodiDUDPageOperationFailure::description() const {
  if (const auto* connection = std::get_if<VodiDUDConnectionFailure>(&value)) return connection->describe();
  if (const auto* account = std::get_if<CorvaneAccountServiceFailure>(&value)) {
    std::string text = corvaneAccountFailureDebugText(*account);
    if (text.starts_with(kAccountFailureType)) text.erase(0, kAccountFailureType.size());
    return text;
  }
  return std::get<Unexpected>(value).description;
}

std::string VodiDUDPageOperationFailure::debugDescription() const {
  if (const auto* connection = std::get_if<VodiDUDConnectionFailure>(&value)) {
    return std::string(kConnectionFailureType) + connection->describe();
  }
  if (const auto* account = std::get_if<CorvaneAccountServiceFailure>(&value)) return corvaneAccountFailureDebugText(*account);
  return std::get<Unexpected>(value).description;
}

}  // namespace wayfern
