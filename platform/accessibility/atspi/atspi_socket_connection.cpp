#include "platform/accessibility/atspi/atspi_socket_connection.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 64 * 1024;
// A message's fixed header: what tells its whole length.
constexpr std::size_t kFixedHeader = 16;

// The value of `key` in one address entry ("unix:path=/tmp/x,guid=..."), empty when it has none.
std::string addressValue(const std::string& entry, const std::string& key) {
  for (std::size_t at = entry.find(':') + 1; at != 0 && at < entry.size();) {
    const auto end = std::min(entry.find(',', at), entry.size());
    const auto pair = entry.substr(at, end - at);
    if (pair.starts_with(key + "=")) {
      gchar* unescaped = g_uri_unescape_string(pair.c_str() + key.size() + 1, nullptr);
      std::string value = unescaped != nullptr ? unescaped : "";
      g_free(unescaped);
      return value;
    }
    at = end + 1;
  }
  return {};
}

// Waits for the socket to be ready for `events` until `until`; false at `until`.
bool waitFor(int socket, short events, Clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd ready{socket, events, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(std::clamp<long long>(left, 0, 60000)));
    if (polled > 0) return true;
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0 && left <= 0) return false;
  }
}

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The wire's little-endian encoding, written after what `bytes` holds (whose start is the message's).
class WireWriter {
 public:
  explicit WireWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes), start_(bytes.size()) {}
  void align(std::size_t to) {
    while ((bytes_.size() - start_) % to != 0) bytes_.push_back(0);
  }
  void put(std::uint64_t value, std::size_t size) {
    align(size);
    for (std::size_t byte = 0; byte < size; ++byte) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * byte)));
  }
  void string(std::string_view value) {
    put(value.size(), 4);
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    bytes_.push_back(0);
  }
  void signature(std::string_view value) {
    bytes_.push_back(static_cast<std::uint8_t>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    bytes_.push_back(0);
  }
  // A header field: its code, a variant of one basic type.
  void field(std::uint8_t code, char type, std::string_view value) {
    align(8);
    bytes_.push_back(code);
    signature(std::string_view(&type, 1));
    if (type == 'g') {
      signature(value);
    } else {
      string(value);
    }
  }
  // A value of the numbers, strings and tuples of them the wire encodes as GVariant holds them; false
  // for any other type.
  bool value(GVariant* value) {
    switch (g_variant_classify(value)) {
      case G_VARIANT_CLASS_BOOLEAN: put(g_variant_get_boolean(value) ? 1 : 0, 4); return true;
      case G_VARIANT_CLASS_BYTE: put(g_variant_get_byte(value), 1); return true;
      case G_VARIANT_CLASS_INT16: put(static_cast<std::uint16_t>(g_variant_get_int16(value)), 2); return true;
      case G_VARIANT_CLASS_UINT16: put(g_variant_get_uint16(value), 2); return true;
      case G_VARIANT_CLASS_INT32: put(static_cast<std::uint32_t>(g_variant_get_int32(value)), 4); return true;
      case G_VARIANT_CLASS_UINT32: put(g_variant_get_uint32(value), 4); return true;
      case G_VARIANT_CLASS_INT64: put(static_cast<std::uint64_t>(g_variant_get_int64(value)), 8); return true;
      case G_VARIANT_CLASS_UINT64: put(g_variant_get_uint64(value), 8); return true;
      case G_VARIANT_CLASS_STRING:
      case G_VARIANT_CLASS_OBJECT_PATH: string(g_variant_get_string(value, nullptr)); return true;
      case G_VARIANT_CLASS_TUPLE: {
        align(8);
        for (gsize child = 0; child < g_variant_n_children(value); ++child) {
          GVariant* element = g_variant_get_child_value(value, child);
          const bool written = this->value(element);
          g_variant_unref(element);
          if (!written) return false;
        }
        return true;
      }
      default: return false;
    }
  }
  std::size_t size() const { return bytes_.size() - start_; }
  void setUint32At(std::size_t offset, std::uint32_t value) {
    for (std::size_t byte = 0; byte < 4; ++byte) bytes_[start_ + offset + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
  }

 private:
  std::vector<std::uint8_t>& bytes_;
  std::size_t start_;
};

constexpr std::uint8_t kMethodCall = 1;
constexpr std::uint8_t kNoAutoStart = 0x2;

}  // namespace

std::expected<std::unique_ptr<AtspiSocketConnection>, std::string> AtspiSocketConnection::connected(const std::string& address) {
  std::string entry;
  for (std::size_t at = 0; at <= address.size();) {
    const auto end = std::min(address.find(';', at), address.size());
    if (auto candidate = address.substr(at, end - at); candidate.starts_with("unix:")) {
      entry = std::move(candidate);
      break;
    }
    at = end + 1;
  }
  sockaddr_un socketAddress{};
  socketAddress.sun_family = AF_UNIX;
  socklen_t length = 0;
  const auto path = addressValue(entry, "path");
  const auto abstract = addressValue(entry, "abstract");
  if (!path.empty() && path.size() < sizeof socketAddress.sun_path) {
    std::memcpy(socketAddress.sun_path, path.data(), path.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  } else if (!abstract.empty() && abstract.size() < sizeof socketAddress.sun_path - 1) {
    std::memcpy(socketAddress.sun_path + 1, abstract.data(), abstract.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract.size());
  } else {
    return std::unexpected("the address names no local socket this client opens: " + address);
  }
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket < 0) return std::unexpected(errnoText("no socket"));
  std::unique_ptr<AtspiSocketConnection> connection(new AtspiSocketConnection(socket));
  if (::connect(socket, reinterpret_cast<sockaddr*>(&socketAddress), length) != 0 && errno != EINPROGRESS) {
    return std::unexpected(errnoText("cannot connect"));
  }
  return connection;
}

std::expected<void, std::string> AtspiSocketConnection::authenticate(Clock::time_point until) {
  // EXTERNAL: the server knows the user from the socket; the user's number is given in hexadecimal digits.
  std::string hex;
  for (const char digit : std::to_string(::getuid())) {
    constexpr char kHexDigits[] = "0123456789abcdef";
    hex += kHexDigits[static_cast<unsigned char>(digit) >> 4];
    hex += kHexDigits[static_cast<unsigned char>(digit) & 0xf];
  }
  const std::string greeting = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
  output_.assign(greeting.begin(), greeting.end());
  std::string answer;
  while (answer.find("\r\n") == std::string::npos) {
    if (!flush()) return std::unexpected(errnoText("the server closed the connection during its greeting"));
    if (!waitFor(socket_, POLLIN, until)) return std::unexpected("the server did not answer the greeting in time");
    char chunk[256];
    const auto got = ::read(socket_, chunk, sizeof chunk);
    if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR))) {
      return std::unexpected("the server closed the connection during its greeting");
    }
    if (got > 0) answer.append(chunk, static_cast<std::size_t>(got));
  }
  if (!answer.starts_with("OK ")) return std::unexpected("the server refused EXTERNAL: " + answer.substr(0, answer.find('\r')));
  const std::string begin = "BEGIN\r\n";
  output_.insert(output_.end(), begin.begin(), begin.end());
  return {};
}

std::expected<std::unique_ptr<AtspiSocketConnection>, std::string> AtspiSocketConnection::openToPeer(
    const std::string& address, std::int32_t processID, std::chrono::milliseconds timeout) {
  auto connection = connected(address);
  if (!connection) return connection;
  if ((*connection)->peerProcessID() != processID) return std::unexpected("the server at " + address + " is another process's");
  if (auto greeted = (*connection)->authenticate(Clock::now() + timeout); !greeted) return std::unexpected(greeted.error());
  if (!(*connection)->flush()) return std::unexpected("the server closed the connection after its greeting");
  return connection;
}

std::expected<std::unique_ptr<AtspiSocketConnection>, std::string> AtspiSocketConnection::open(
    const std::string& address, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  auto opened = connected(address);
  if (!opened) return opened;
  auto connection = std::move(*opened);
  if (auto greeted = connection->authenticate(until); !greeted) return std::unexpected(greeted.error());
  GDBusMessage* hello = g_dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "Hello");
  const auto serial = connection->send(hello);
  g_object_unref(hello);
  if (!serial) return std::unexpected(serial.error());
  for (;;) {
    auto replies = connection->receive(until);
    if (replies.empty()) {
      return std::unexpected(connection->closed() ? "the bus closed the connection after its greeting"
                                                  : "the bus did not answer Hello in time");
    }
    for (const auto& reply : replies) {
      if (reply.replySerial != *serial) continue;
      if (!reply.reply) return std::unexpected("the bus refused Hello: " + reply.reply.error().message);
      return connection;
    }
  }
}

AtspiSocketConnection::~AtspiSocketConnection() { close(); }

std::optional<std::int32_t> AtspiSocketConnection::peerProcessID() const {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (closed() || ::getsockopt(socket_, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
  return credentials.pid;
}

void AtspiSocketConnection::close() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

std::expected<std::uint32_t, std::string> AtspiSocketConnection::send(GDBusMessage* message) {
  if (closed()) return std::unexpected("the accessibility bus closed the connection");
  g_dbus_message_set_serial(message, ++serial_);
  gsize size = 0;
  GError* error = nullptr;
  guchar* blob = g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_NONE, &error);
  if (blob == nullptr) {
    std::string why = error != nullptr ? error->message : "the message cannot be written";
    if (error != nullptr) g_error_free(error);
    return std::unexpected(std::move(why));
  }
  output_.insert(output_.end(), blob, blob + size);
  g_free(blob);
  if (!flush()) return std::unexpected("the accessibility bus closed the connection");
  return serial_;
}

std::expected<std::uint32_t, std::string> AtspiSocketConnection::call(const std::string& destination, const std::string& path,
                                                                     const std::string& interface, const std::string& member,
                                                                     GVariant* parameters) {
  if (closed()) return std::unexpected("the accessibility bus closed the connection");
  if (G_BYTE_ORDER == G_LITTLE_ENDIAN && writeCall(destination, path, interface, member, parameters)) {
    if (!flush()) return std::unexpected("the accessibility bus closed the connection");
    return serial_;
  }
  GDBusMessage* message = g_dbus_message_new_method_call(destination.empty() ? nullptr : destination.c_str(), path.c_str(),
                                                         interface.c_str(), member.c_str());
  if (parameters != nullptr) g_dbus_message_set_body(message, parameters);
  g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_AUTO_START);
  auto sent = send(message);
  g_object_unref(message);
  return sent;
}

// Writes the call's bytes to the output with the next serial; false, with nothing written, when its
// parameters hold a type written by GDBus alone. The names were checked by the caller.
bool AtspiSocketConnection::writeCall(const std::string& destination, const std::string& path, const std::string& interface,
                                      const std::string& member, GVariant* parameters) {
  const std::string signature = parameters == nullptr ? "" : std::string(g_variant_get_type_string(parameters));
  if (parameters != nullptr && !g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE)) return false;
  // The body first, on its own, to learn its length.
  std::vector<std::uint8_t> body;
  WireWriter bodyWriter(body);
  if (parameters != nullptr) {
    for (gsize child = 0; child < g_variant_n_children(parameters); ++child) {
      GVariant* element = g_variant_get_child_value(parameters, child);
      const bool written = bodyWriter.value(element);
      g_variant_unref(element);
      if (!written) return false;
    }
  }
  WireWriter message(output_);
  output_.insert(output_.end(), {'l', kMethodCall, kNoAutoStart, 1});
  message.put(body.size(), 4);
  message.put(serial_ + 1, 4);
  message.put(0, 4);  // the fields' length, set once they are written
  message.field(1, 'o', path);
  message.field(2, 's', interface);
  message.field(3, 's', member);
  if (!destination.empty()) message.field(6, 's', destination);
  // The signature is the tuple's inside: "(ii)" is written as "ii".
  if (!body.empty() || signature.size() > 2) message.field(8, 'g', signature.substr(1, signature.size() - 2));
  message.setUint32At(12, static_cast<std::uint32_t>(message.size() - 16));
  message.align(8);
  output_.insert(output_.end(), body.begin(), body.end());
  ++serial_;
  return true;
}

// Writes what the socket takes now; false once the connection is closed.
bool AtspiSocketConnection::flush() {
  while (!closed() && written_ < output_.size()) {
    const auto wrote = ::send(socket_, output_.data() + written_, output_.size() - written_, MSG_NOSIGNAL);
    if (wrote > 0) {
      written_ += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    close();
  }
  if (written_ == output_.size()) {
    output_.clear();
    written_ = 0;
  }
  return !closed();
}

// Reads what the socket holds now; false once the connection is closed.
bool AtspiSocketConnection::fill() {
  while (!closed()) {
    if (read_ > 0 && read_ == input_.size()) {
      input_.clear();
      read_ = 0;
    }
    const auto size = input_.size();
    input_.resize(size + kReadChunk);
    const auto got = ::read(socket_, input_.data() + size, kReadChunk);
    input_.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    close();
  }
  return false;
}

std::vector<AtspiWireReply> AtspiSocketConnection::takeReplies() {
  std::vector<AtspiWireReply> replies;
  while (input_.size() - read_ >= kFixedHeader) {
    GError* error = nullptr;
    const auto needed = g_dbus_message_bytes_needed(input_.data() + read_, kFixedHeader, &error);
    if (needed < 0) {
      if (error != nullptr) g_error_free(error);
      close();  // not a message: nothing after it can be trusted
      break;
    }
    const auto size = static_cast<std::size_t>(needed);
    if (input_.size() - read_ < size) break;
    // A malformed message of its own is skipped, as are signals.
    if (auto reply = readAtspiWireReply(input_.data() + read_, size)) replies.push_back(std::move(*reply));
    read_ += size;
  }
  return replies;
}

std::vector<AtspiWireReply> AtspiSocketConnection::receive(Clock::time_point until) {
  for (;;) {
    if (!flush()) return {};
    if (!fill()) return {};
    auto replies = takeReplies();
    if (!replies.empty() || closed()) return replies;
    const short events = static_cast<short>(POLLIN | (written_ < output_.size() ? POLLOUT : 0));
    if (!waitFor(socket_, events, until)) return {};
  }
}

}  // namespace platform
