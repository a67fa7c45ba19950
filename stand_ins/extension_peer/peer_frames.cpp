#include "stand_ins/extension_peer/peer_frames.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace extension_peer {
namespace {

bool readExactly(int descriptor, char* into, std::size_t size, int timeoutMilliseconds) {
  while (size > 0) {
    pollfd readable{descriptor, POLLIN, 0};
    const int ready = ::poll(&readable, 1, timeoutMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const auto count = ::read(descriptor, into, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    into += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string framed(std::string_view payload) {
  const auto length = static_cast<std::uint32_t>(payload.size());
  std::string frame;
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((length >> shift) & 0xFF));
  frame.append(payload);
  return frame;
}

std::optional<std::string> readFrame(int descriptor, int timeoutMilliseconds) {
  unsigned char header[4];
  if (!readExactly(descriptor, reinterpret_cast<char*>(header), 4, timeoutMilliseconds)) return std::nullopt;
  const std::uint32_t length = header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
  std::string payload(length, '\0');
  if (!readExactly(descriptor, payload.data(), length, timeoutMilliseconds)) return std::nullopt;
  return payload;
}

}  // namespace extension_peer
