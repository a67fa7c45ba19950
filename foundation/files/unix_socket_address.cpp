#include "foundation/files/unix_socket_address.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

namespace foundation {
namespace {

constexpr std::string_view kDirectoryPrefix = "/proc/self/fd/";

std::string_view fileNameOf(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string directoryOf(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

// The length of the short name of a file reached through directory descriptor `directory`.
std::size_t shortNameBytes(std::string_view fileName, int directory) {
  return kDirectoryPrefix.size() + std::to_string(directory).size() + 1 + fileName.size();
}

}  // namespace

std::expected<UnixSocketAddress, int> UnixSocketAddress::of(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::unexpected(EINVAL);
  UnixSocketAddress address;
  address.address_.sun_family = AF_UNIX;
  std::string name(path);
  if (path.size() > kUnixSocketPathFieldBytes) {
    const auto fileName = fileNameOf(path);
    if (fileName.empty() || fileName == "." || fileName == "..") return std::unexpected(EINVAL);
    // No descriptor number makes the name fit: refused before the directory is opened.
    if (shortNameBytes(fileName, 0) > kUnixSocketPathFieldBytes) return std::unexpected(ENAMETOOLONG);
    address.directory_ = UniqueDescriptor(::open(directoryOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!address.directory_.isOpen()) return std::unexpected(errno);
    name = std::string(kDirectoryPrefix) + std::to_string(address.directory_.get()) + "/" + std::string(fileName);
    if (name.size() > kUnixSocketPathFieldBytes) return std::unexpected(ENAMETOOLONG);
  }
  std::memcpy(address.address_.sun_path, name.data(), name.size());
  address.length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
  return address;
}

int bindUnixSocket(int socket, std::string_view path) {
  const auto address = UnixSocketAddress::of(path);
  if (!address) return address.error();
  return ::bind(socket, address->get(), address->length()) == 0 ? 0 : errno;
}

int connectUnixSocket(int socket, std::string_view path) {
  const auto address = UnixSocketAddress::of(path);
  if (!address) return address.error();
  return ::connect(socket, address->get(), address->length()) == 0 ? 0 : errno;
}

bool canAddressUnixSocket(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  if (path.size() <= kUnixSocketPathFieldBytes) return true;
  const auto fileName = fileNameOf(path);
  return !fileName.empty() && fileName != "." && fileName != ".." &&
         shortNameBytes(fileName, std::numeric_limits<int>::max()) <= kUnixSocketPathFieldBytes;
}

bool isBoundNameOf(std::string_view boundName, std::string_view path) {
  if (boundName == path) return true;
  if (path.size() <= kUnixSocketPathFieldBytes || !boundName.starts_with(kDirectoryPrefix)) return false;
  const auto rest = boundName.substr(kDirectoryPrefix.size());
  const auto slash = rest.find('/');
  if (slash == 0 || slash == std::string_view::npos) return false;
  const auto digits = rest.substr(0, slash);
  return std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }) &&
         rest.substr(slash + 1) == fileNameOf(path);
}

std::string unfitSocketPathMessage(std::string_view path) {
  const auto fileName = fileNameOf(path);
  return "the socket path \"" + std::string(path) + "\" is " + std::to_string(path.size()) +
         " bytes and a Unix socket address holds " + std::to_string(kUnixSocketPathFieldBytes) + "; its file name (" +
         std::to_string(fileName.size()) +
         " bytes) is too long to reach through its directory as well: use a socket file name under " +
         std::to_string(kUnixSocketPathFieldBytes - shortNameBytes("", 1000)) + " bytes";
}

}  // namespace foundation
