#pragma once
// The Stop hook's input on standard input: read to its end within the run's deadline, fewer than 65,536
// bytes, one JSON object whose three members the delivery carries.
#include <string>

#include "lifecycle_helper/modes/lifecycle_seam.hpp"

namespace wayfern::lifecycle {

struct HookEvent {
  std::string sessionId;
  std::string turnId;
};

Outcome<std::string> readHookInput(int descriptor, Deadline deadline);
// "hookInputInvalid" unless hook_event_name is "Stop" and session_id and turn_id are reportable texts.
Outcome<HookEvent> decodeHookInput(std::string_view bytes);

}  // namespace wayfern::lifecycle
