#pragma once
// The Stop hook's input on standard input: read to its end within the run's deadline, fewer than 65,536
// bytes, one JSON object of which the delivery carries three members.
#include <string>

#include "libs/lifecycle_protocol/frame_transport.hpp"
#include "libs/lifecycle_protocol/lifecycle_frames.hpp"

namespace lifecycle_helper {

lifecycle_protocol::Result<std::string> readHookInput(int descriptor, lifecycle_protocol::MonotonicDeadline deadline);
// The event of the input; "hookInputInvalid" unless hook_event_name is "Stop" and session_id and turn_id
// are reportable texts. Other members are left behind.
lifecycle_protocol::Decoded<lifecycle_protocol::Event> decodeHookInput(std::string_view bytes);

}  // namespace lifecycle_helper
