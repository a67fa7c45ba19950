#pragma once
// For tests: one client greeting the broker on its socket, as the provider processes do: a little-endian
// length-prefixed "broker:hello" frame with the nonce, then the broker's answer, if any.
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/framing/length_prefixed_frames.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

// The broker's first frame answering the hello, or nothing when it closed the connection instead.
inline std::optional<foundation::Json> greetBroker(const std::string& socketPath, const std::string& nonce,
                                                   const std::string& clientID) {
  const foundation::FrameFormat format{foundation::FrameByteOrder::littleEndian, 1 << 20};
  foundation::UniqueDescriptor client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (foundation::connectUnixSocket(client.get(), socketPath) != 0) return std::nullopt;
  timeval limit{10, 0};
  ::setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const foundation::Json hello(foundation::JsonObject{
      {"kind", "broker:hello"}, {"protocolVersion", "1"}, {"clientId", clientID}, {"nonce", nonce}});
  const auto frame = foundation::lengthPrefixedFrame(*foundation::writeJson(hello), format);
  if (!frame ||
      ::send(client.get(), frame->data(), frame->size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame->size())) {
    return std::nullopt;
  }
  foundation::LengthPrefixedFrameReader reader(format);
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::recv(client.get(), buffer, sizeof buffer, 0);
    if (count <= 0) return std::nullopt;
    reader.append(std::string_view(buffer, static_cast<std::size_t>(count)));
    const auto body = reader.nextBody();
    if (!body) return std::nullopt;
    if (*body) {
      auto answer = foundation::readJson(**body);
      if (!answer) return std::nullopt;
      return std::move(*answer);
    }
  }
}

}  // namespace wayfern::testing
