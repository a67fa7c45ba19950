// The relay's control channel input: any bytes on standard input end in lines, commands or a closed
// channel, never a crash or unbounded memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "libs/relay_control/relay_control_command.hpp"
#include "relay/control/control_line_reader.hpp"
#include "relay/control/relay_control_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int input = ::memfd_create("relay-control-fuzz", MFD_CLOEXEC);
  if (input < 0) return 0;
  if (size > 0 && ::write(input, data, size) != static_cast<ssize_t>(size)) {
    ::close(input);
    return 0;
  }
  ::lseek(input, 0, SEEK_SET);
  relay::ControlLineReader reader(input);
  relay::RelayControlState state;
  for (;;) {
    auto line = reader.next();
    if (!line || !line->has_value()) break;
    auto command = relay::decodeRelayControlCommand(**line);
    if (!command) break;
    (void)relay::encodeRelayControlAck(state.apply(*command, {}));
    (void)state.snapshot("Bearer " + command->accessToken, command->service);
  }
  ::close(input);
  return 0;
}
