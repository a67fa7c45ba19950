#include "libs/native_host_discovery/host_socket_name.hpp"

namespace native_host_discovery {

std::string hostSocketFileName(std::string_view discoveryID) {
  return "nh-" + std::string(discoveryID.substr(0, 12)) + ".sock";
}

}  // namespace native_host_discovery
