#include "relay/control/relay_control_channel.hpp"

#include "foundation/concurrency/clock.hpp"
#include "foundation/files/write_all.hpp"
#include "relay/control/control_line_reader.hpp"

namespace relay {

void runRelayControl(int inputDescriptor, int outputDescriptor, RelayControlState& state, const foundation::Clock& clock,
                     int stopDescriptor) {
  ControlLineReader reader(inputDescriptor, stopDescriptor);
  for (;;) {
    auto line = reader.next();
    if (!line || !line->has_value()) break;
    auto command = decodeRelayControlCommand(**line);
    if (!command) break;
    const RelayControlAck ack = state.apply(*command, clock.now());
    if (!foundation::writeAll(outputDescriptor, encodeRelayControlAck(ack))) break;
  }
  state.close();
}

}  // namespace relay
