#pragma once
// The address of a Unix socket at a path of any length. A socket's path stays where its peers look for it;
// when it does not fit the address field (107 bytes on Linux), the socket is bound or reached through its
// directory, opened first and named as /proc/self/fd/<directory>/<file name>. getsockname and getpeername then
// report that short name, so a check of a bound name goes through `isBoundNameOf`.
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "foundation/files/unique_descriptor.hpp"

namespace foundation {

// The most path bytes the address field holds before its terminating zero.
inline constexpr std::size_t kUnixSocketPathFieldBytes = sizeof(sockaddr_un::sun_path) - 1;

class UnixSocketAddress {
 public:
  // The address of `path`: EINVAL for an empty path or one holding a zero byte, ENAMETOOLONG when even the
  // directory's short name does not fit, else the error of opening the directory.
  static std::expected<UnixSocketAddress, int> of(std::string_view path);

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t length() const { return length_; }

 private:
  UnixSocketAddress() = default;
  sockaddr_un address_{};
  socklen_t length_ = 0;
  UniqueDescriptor directory_;
};

// binds and connects `socket` to `path`: 0 or the system's error number (that of `UnixSocketAddress::of`
// first). connect is not repeated when a signal interrupts it.
int bindUnixSocket(int socket, std::string_view path);
int connectUnixSocket(int socket, std::string_view path);

// Whether `path` can be a socket's address whatever descriptor its directory gets: what `UnixSocketAddress::of`
// refuses with EINVAL or ENAMETOOLONG it refuses, without opening anything.
bool canAddressUnixSocket(std::string_view path);

// Whether a name getsockname reported for a socket bound to `path` names `path`: the path itself, or, for
// a path too long for the field, the short name through some directory descriptor with the same file name.
bool isBoundNameOf(std::string_view boundName, std::string_view path);

// Why `path` cannot be a socket's address, for an error a person reads: its length, the limit, what to do.
std::string unfitSocketPathMessage(std::string_view path);

}  // namespace foundation
