#pragma once
// For tests: a Unix socket file at a path, as a running native host leaves it (bound, mode 0600). The
// discovery probe never connects, so the file is all it needs: the socket itself is closed at once.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "foundation/files/unix_socket_address.hpp"

namespace wayfern::testing {

inline void bindSocketFile(const std::filesystem::path& path) {
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool bound = foundation::bindUnixSocket(server, path.string()) == 0;
  ::close(server);
  if (!bound || ::chmod(path.c_str(), 0600) != 0) throw std::runtime_error("cannot bind a socket at " + path.string());
}

}  // namespace wayfern::testing
