// stand-in-bridge-host: a native host as the broker meets it, for the broker's tests. It publishes its
// discovery record and listens on its socket (both with its own process id, in the directories given,
// which it makes private as the host does), then plays the host's side of the bridge from a script. It
// never removes its record: killed, it leaves a stale record as a crashed host would.
//
//   stand-in-bridge-host --sockets <dir> --records <dir> --script <file>
//
// Steps, one a line ("#" starts a comment):
//   publish [<json object>]   the record, its members replaced by those given; prints "published <path>"
//   accept                    waits for the broker's connection
//   ready [<json object>]     reads the hello, prints "hello <payload>", answers "bridge:ready" echoing it
//                             with a new session id, its members replaced by those given
//   read                      the next frame, printed "frame <payload>"; its "requestId" is remembered
//   send <json>               one frame; the string "$requestId" anywhere in it becomes the one remembered
//   answer <json object>      an operator message, "$requestId" replaced, inside the "bridge:operator"
//                             envelope of the greeted session
//   raw <hex>                 bytes as given, no framing
//   sleep <milliseconds>
//   close                     closes the connection
//   wait-close                waits for the broker to close; prints "closed"
//   quiet <milliseconds>      no frame may come for that long; prints "quiet"
//   hold                      waits to be killed
//   serve <bytes> <json object>
//                             until the broker closes, answers every frame with that operator message
//                             as "answer" does, the string "$string" in it a string of <bytes> letters;
//                             prints nothing per frame (for benchmarks), then "closed"
// A step that fails prints why and ends the stand-in with status 3; a bad script or argument, status 2.
#include <cstdio>
#include <string>
#include <string_view>

#include "stand_ins/bridge_host/bridge_host_script.hpp"

int main(int argc, char** argv) {
  bridge_host::HostSetup setup;
  std::string script;
  for (int index = 1; index + 1 < argc; index += 2) {
    const std::string_view option = argv[index];
    if (option == "--sockets") {
      setup.socketDirectory = argv[index + 1];
    } else if (option == "--records") {
      setup.recordDirectory = argv[index + 1];
    } else if (option == "--script") {
      script = argv[index + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[index]);
      return 2;
    }
  }
  if (setup.socketDirectory.empty() || setup.recordDirectory.empty() || script.empty()) {
    std::fprintf(stderr, "usage: stand-in-bridge-host --sockets <dir> --records <dir> --script <file>\n");
    return 2;
  }
  return bridge_host::runScript(setup, script);
}
