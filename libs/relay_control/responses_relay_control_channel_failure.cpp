#include "libs/relay_control/responses_relay_control_channel_failure.hpp"

namespace wayfern {

std::string ResponsesRelayControlChannelFailure::describe() const {
  std::string text(foundation::caseName(kind));
  if (kind == Case::rejected) text += "(" + code + ")";
  return text;
}

}  // namespace wayfern
