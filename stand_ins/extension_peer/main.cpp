// stand-in-extension-peer: the browser's side of native messaging, for the host's tests. It starts the
// host as the browser does (argv [host, "chrome-extension://<id>/"], standard input and output on
// pipes, the environment it was given) and plays the extension from a script; the script can start a
// second copy of itself as the host's local client, which speaks the bridge protocol from its own script.
//
//   stand-in-extension-peer --host <path> --extension-id <id> --script <file>
//   stand-in-extension-peer --bridge-client <file> [--as-user <uid>]
//
// Extension steps, one a line ("#" starts a comment):
//   hello [<json object>]      the valid hello, its members replaced by those given
//   send <json>                one frame with the text as given
//   raw <hex>                  bytes as given, no framing
//   chunks <id> <size> <order> <json>   the JSON's compact text as "local:chunk" frames of <size> bytes,
//                              sent in <order> ("0,1,2"; sequence numbers stay those of the pieces)
//   read                       the next frame, printed "frame <payload>"
//   expect <json>              the next frame, printed, and it must equal <json> (else "mismatch", exit 3)
//   record                     waits for the discovery record and prints "record <content>"
//   client <file> [as-user=<uid>] [env=<NAME=value>]...   starts the client with that script
//   client-end                 waits for the client; prints its lines as "client: ..." and "client-exit <n>"
//   loosen                     opens the socket's directories and the socket to every user
//   replace-record             puts another file with the record's content in its place
//   close                      closes the host's standard input
//   close-stderr               closes our end of the host's standard error
//   end                        waits for the host; prints "exit <status>" (or "signal <number>") and
//                              "stderr <text>"
//   sleep <milliseconds>
// Client steps:
//   hello [<json object>]      the bridge hello built from the record, members replaced by those given
//   request <id> <json>        a request envelope carrying the message (its requestId set to <id>)
//   cancel <id>
//   send <json>                one frame with the text as given
//   read                       the next frame, printed "frame <payload>" (after a ready, its session is kept)
//   expect-end                 waits for the host to close the connection; prints "closed"
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/broken_pipe_signal.hpp"
#include "stand_ins/extension_peer/bridge_client.hpp"
#include "stand_ins/extension_peer/extension_script.hpp"

int main(int argc, char** argv) {
  // A host that ends on what it was sent closes its input while the script may still be writing: the
  // write fails ("write-failed") and the script goes on to read how the host ended.
  platform::ignoreBrokenPipeSignal();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.size() == 6 && arguments[0] == "--host" && arguments[2] == "--extension-id" &&
      arguments[4] == "--script") {
    return extension_peer::runExtensionScript(std::string(arguments[1]), std::string(arguments[3]),
                                              std::string(arguments[5]), argv[0]);
  }
  if ((arguments.size() == 2 || arguments.size() == 4) && arguments[0] == "--bridge-client") {
    const std::string_view user = arguments.size() == 4 && arguments[2] == "--as-user" ? arguments[3] : "";
    if (arguments.size() == 4 && user.empty()) return 2;
    return extension_peer::runBridgeClient(std::string(arguments[1]), std::string(user));
  }
  std::fprintf(stderr, "usage: stand-in-extension-peer --host <path> --extension-id <id> --script <file>\n"
                       "       stand-in-extension-peer --bridge-client <file> [--as-user <uid>]\n");
  return 2;
}
