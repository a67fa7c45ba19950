#pragma once
// The file name of a running host's socket in the socket directory: "nh-" followed by the first 12
// characters of its discovery id and ".sock", short enough for a Unix socket path.
#include <string>
#include <string_view>

namespace native_host_discovery {

std::string hostSocketFileName(std::string_view discoveryID);

}  // namespace native_host_discovery
