#pragma once
// The host's local client, as the provider's broker would be: it finds the host through its discovery
// record, connects to its socket and runs the bridge steps of its script.
#include <string>

namespace extension_peer {

// `user`: the user id to run as (the stand-in must then run as the superuser); empty to stay.
int runBridgeClient(const std::string& script, const std::string& user);

}  // namespace extension_peer
