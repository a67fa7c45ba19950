#pragma once
// The extension's side of the stand-in: starts the host and runs the script against it.
#include <string>

namespace extension_peer {

// 0 when every step ran, 3 at an unexpected frame, 2 for a malformed script or a host that cannot start.
int runExtensionScript(const std::string& host, const std::string& extensionID, const std::string& script,
                       const std::string& self);

}  // namespace extension_peer
