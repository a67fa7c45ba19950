#pragma once
// The control channel loop: reads command lines, applies each to the control state and writes one
// acknowledgement line per command. It ends at the end of the input, a read failure, a bad or
// over-long line (no acknowledgement) or a failed write, and then closes the state.
#include "relay/control/relay_control_state.hpp"

namespace foundation {
class Clock;
}

namespace relay {

// Each command is applied at `clock`'s time, the time the server's admissions read too. A readable
// `stopDescriptor` (when not -1) ends the loop as the end of the input does.
void runRelayControl(int inputDescriptor, int outputDescriptor, RelayControlState& state, const foundation::Clock& clock,
                     int stopDescriptor = -1);

}  // namespace relay
