#include "bench/raw_dbus_connection.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace wayfern::bench {

namespace {

[[noreturn]] void rawDbusFailed(const std::string& what) {
  std::cerr << "raw D-Bus connection: " << what << "\n";
  std::abort();
}

void padTo(std::vector<std::uint8_t>& bytes, std::size_t alignment) {
  while (bytes.size() % alignment != 0) bytes.push_back(0);
}

void putUint32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  padTo(bytes, 4);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putString(std::vector<std::uint8_t>& bytes, const std::string& value) {
  putUint32(bytes, static_cast<std::uint32_t>(value.size()));
  bytes.insert(bytes.end(), value.begin(), value.end());
  bytes.push_back(0);
}

// One header field: its code, its one-letter signature and its value, 8-aligned.
void putField(std::vector<std::uint8_t>& bytes, std::uint8_t code, char type, const std::string& value) {
  padTo(bytes, 8);
  bytes.push_back(code);
  bytes.push_back(1);
  bytes.push_back(static_cast<std::uint8_t>(type));
  bytes.push_back(0);
  if (type == 'g') {
    bytes.push_back(static_cast<std::uint8_t>(value.size()));
    bytes.insert(bytes.end(), value.begin(), value.end());
    bytes.push_back(0);
  } else {
    putString(bytes, value);
  }
}

std::uint32_t uint32At(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

constexpr std::uint8_t kNoAutoStart = 0x2;

}  // namespace

RawDbusBody& RawDbusBody::uint32(std::uint32_t value) {
  putUint32(bytes_, value);
  signature_ += 'u';
  return *this;
}

RawDbusBody& RawDbusBody::string(const std::string& value) {
  putString(bytes_, value);
  signature_ += 's';
  return *this;
}

RawDbusBody& RawDbusBody::strings(const std::vector<std::string>& values) {
  putUint32(bytes_, 0);
  const auto lengthAt = bytes_.size() - 4;
  const auto first = bytes_.size();
  for (const auto& value : values) putString(bytes_, value);
  const auto length = static_cast<std::uint32_t>(bytes_.size() - first);
  for (int index = 0; index < 4; ++index) bytes_[lengthAt + index] = static_cast<std::uint8_t>(length >> (8 * index));
  signature_ += "as";
  return *this;
}

void RawDbusReader::align(std::size_t to) { offset_ = (offset_ + to - 1) / to * to; }

std::uint32_t RawDbusReader::uint32() {
  align(4);
  if (offset_ + 4 > body_.size()) rawDbusFailed("a reply ends inside a value");
  const auto value = uint32At(body_.data() + offset_);
  offset_ += 4;
  return value;
}

std::string RawDbusReader::string() {
  const auto length = uint32();
  if (offset_ + length + 1 > body_.size()) rawDbusFailed("a reply ends inside a string");
  std::string value(reinterpret_cast<const char*>(body_.data() + offset_), length);
  offset_ += length + 1;
  return value;
}

std::string RawDbusReader::signature() {
  if (offset_ >= body_.size()) rawDbusFailed("a reply ends before a signature");
  const std::size_t length = body_[offset_];
  if (offset_ + length + 2 > body_.size()) rawDbusFailed("a reply ends inside a signature");
  std::string value(reinterpret_cast<const char*>(body_.data() + offset_ + 1), length);
  offset_ += length + 2;
  return value;
}

void RawDbusReader::skip(std::string_view type) {
  while (!type.empty()) type = skipOne(type);
}

// Steps over one value of the first complete type of `type`; answers the rest of the type.
std::string_view RawDbusReader::skipOne(std::string_view type) {
  const char code = type.front();
  type.remove_prefix(1);
  switch (code) {
    case 'y': ++offset_; return type;
    case 'n': case 'q': align(2); offset_ += 2; return type;
    case 'b': case 'i': case 'u': case 'h': uint32(); return type;
    case 'x': case 't': case 'd': align(8); offset_ += 8; return type;
    case 's': case 'o': string(); return type;
    case 'g': signature(); return type;
    case 'v': skip(signature()); return type;
    case '(': case '{': {
      align(8);
      while (!type.empty() && type.front() != ')' && type.front() != '}') type = skipOne(type);
      if (type.empty()) rawDbusFailed("a reply's signature has an unclosed structure");
      type.remove_prefix(1);
      return type;
    }
    case 'a': {
      const auto length = uint32();
      const char element = type.empty() ? 'y' : type.front();
      align(element == '(' || element == '{' || element == 'x' || element == 't' || element == 'd' ? 8 : 1);
      offset_ += length;
      // The element type is stepped over in the signature without reading a value of it: array
      // prefixes, then one basic type or one whole structure.
      std::size_t depth = 0;
      std::size_t used = 0;
      do {
        const char next = type.at(used++);
        if (next == '(' || next == '{') ++depth;
        if (next == ')' || next == '}') --depth;
      } while (depth > 0 || type[used - 1] == 'a');
      type.remove_prefix(used);
      return type;
    }
    default: rawDbusFailed(std::string("a reply holds a value of type ") + code + ", which the floor cannot step over");
  }
}

RawDbusConnection::RawDbusConnection(const std::string& address) {
  sockaddr_un socketAddress{};
  socketAddress.sun_family = AF_UNIX;
  socklen_t length = 0;
  const auto valueOf = [&](const std::string& key) -> std::string {
    const auto at = address.find(key + "=");
    if (at == std::string::npos) return {};
    const auto from = at + key.size() + 1;
    return address.substr(from, address.find(',', from) - from);
  };
  if (const auto path = valueOf("path"); !path.empty()) {
    std::strncpy(socketAddress.sun_path, path.c_str(), sizeof socketAddress.sun_path - 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  } else if (const auto name = valueOf("abstract"); !name.empty()) {
    std::memcpy(socketAddress.sun_path + 1, name.data(), std::min(name.size(), sizeof socketAddress.sun_path - 1));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  } else {
    rawDbusFailed("an address of neither a path nor an abstract socket: " + address);
  }
  socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0 || ::connect(socket_, reinterpret_cast<sockaddr*>(&socketAddress), length) != 0) {
    rawDbusFailed("cannot connect to " + address + ": " + std::strerror(errno));
  }
  const auto uid = std::to_string(::getuid());
  std::string hex;
  for (const char digit : uid) {
    constexpr char kHexDigits[] = "0123456789abcdef";
    hex += kHexDigits[static_cast<unsigned char>(digit) >> 4];
    hex += kHexDigits[static_cast<unsigned char>(digit) & 0xf];
  }
  const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
  if (::write(socket_, hello.data(), hello.size()) != static_cast<ssize_t>(hello.size())) rawDbusFailed("cannot write");
  std::string line;
  while (line.find("\r\n") == std::string::npos) {
    char chunk[256];
    const auto got = ::read(socket_, chunk, sizeof chunk);
    if (got <= 0) rawDbusFailed("the bus closed during authentication");
    line.append(chunk, static_cast<std::size_t>(got));
  }
  if (!line.starts_with("OK ")) rawDbusFailed("the bus refused authentication: " + line);
  const std::string begin = "BEGIN\r\n";
  if (::write(socket_, begin.data(), begin.size()) != static_cast<ssize_t>(begin.size())) rawDbusFailed("cannot write");
  call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
}

RawDbusConnection::~RawDbusConnection() {
  if (socket_ >= 0) ::close(socket_);
}

std::uint32_t RawDbusConnection::send(const std::string& destination, const std::string& path,
                                      const std::string& interface, const std::string& member, const RawDbusBody& body) {
  std::vector<std::uint8_t> message{'l', static_cast<std::uint8_t>(RawDbusType::methodCall), kNoAutoStart, 1};
  putUint32(message, static_cast<std::uint32_t>(body.bytes().size()));
  putUint32(message, ++serial_);
  putUint32(message, 0);  // the fields' length, set below
  const auto fieldsStart = message.size();
  putField(message, 1, 'o', path);
  putField(message, 2, 's', interface);
  putField(message, 3, 's', member);
  putField(message, 6, 's', destination);
  if (!body.signature().empty()) putField(message, 8, 'g', body.signature());
  const auto fieldsLength = static_cast<std::uint32_t>(message.size() - fieldsStart);
  for (int index = 0; index < 4; ++index) message[12 + index] = static_cast<std::uint8_t>(fieldsLength >> (8 * index));
  padTo(message, 8);
  message.insert(message.end(), body.bytes().begin(), body.bytes().end());
  for (std::size_t written = 0; written < message.size();) {
    const auto wrote = ::write(socket_, message.data() + written, message.size() - written);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) rawDbusFailed(std::string("cannot write a call: ") + std::strerror(errno));
    written += static_cast<std::size_t>(wrote);
  }
  return serial_;
}

bool RawDbusConnection::fill(int timeoutMs) {
  pollfd ready{socket_, POLLIN, 0};
  if (::poll(&ready, 1, timeoutMs) <= 0) return false;
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  const auto size = buffer_.size();
  buffer_.resize(size + 65536);
  const auto got = ::read(socket_, buffer_.data() + size, 65536);
  buffer_.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  if (got <= 0) rawDbusFailed("the bus closed the connection");
  return true;
}

bool RawDbusConnection::receive(RawDbusMessage& message, int timeoutMs) {
  const auto available = [&] { return buffer_.size() - start_; };
  while (available() < 16) {
    if (!fill(timeoutMs)) return false;
  }
  const auto* header = buffer_.data() + start_;
  if (header[0] != 'l') rawDbusFailed("a big-endian message, which the floor does not read");
  const auto bodyLength = uint32At(header + 4);
  const auto fieldsLength = uint32At(header + 12);
  const std::size_t fieldsEnd = 16 + fieldsLength;
  const std::size_t bodyStart = (fieldsEnd + 7) / 8 * 8;
  const std::size_t total = bodyStart + bodyLength;
  while (available() < total) {
    if (!fill(timeoutMs)) rawDbusFailed("a message stopped half-way");
  }
  header = buffer_.data() + start_;
  message = RawDbusMessage{};
  message.type = static_cast<RawDbusType>(header[1]);
  // The fields: 8-aligned (code, variant) pairs.
  std::size_t at = 16;
  while (at < fieldsEnd) {
    const auto code = header[at];
    // The reader's offsets are the message's, so the alignment is the wire's.
    RawDbusReader field(std::span(header, fieldsEnd), at + 1);
    const auto type = field.signature();
    if (type == "u") {
      const auto value = field.uint32();
      if (code == 5) message.replySerial = value;
    } else if (type == "s" || type == "o") {
      auto value = field.string();
      if (code == 2) message.interface = std::move(value);
      if (code == 3) message.member = std::move(value);
      if (code == 6) message.destination = std::move(value);
    } else if (type == "g") {
      auto value = field.signature();
      if (code == 8) message.signature = std::move(value);
    } else {
      field.skip(type);
    }
    at = (field.offset() + 7) / 8 * 8;
  }
  message.body.assign(header + bodyStart, header + total);
  start_ += total;
  return true;
}

RawDbusMessage RawDbusConnection::call(const std::string& destination, const std::string& path,
                                       const std::string& interface, const std::string& member, const RawDbusBody& body) {
  const auto serial = send(destination, path, interface, member, body);
  RawDbusMessage reply;
  for (;;) {
    if (!receive(reply, 10000)) rawDbusFailed(destination + " answered no " + member + " in 10 s");
    if (reply.type == RawDbusType::error && reply.replySerial == serial) rawDbusFailed(member + " failed on " + destination);
    if (reply.type == RawDbusType::methodReturn && reply.replySerial == serial) return reply;
  }
}

void RawDbusConnection::becomeMonitorOfMethodCalls() {
  RawDbusBody body;
  body.strings({"type='method_call'"}).uint32(0);
  call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring", "BecomeMonitor", body);
}

std::map<std::string, std::size_t> tallyMonitoredCalls(RawDbusConnection& monitor, const std::string& destination,
                                                       int quietMs) {
  std::map<std::string, std::size_t> calls;
  RawDbusMessage message;
  while (monitor.receive(message, quietMs)) {
    if (message.type != RawDbusType::methodCall || message.destination != destination) continue;
    std::string name = message.interface + "." + message.member;
    if (message.member == "GetAll" || message.member == "Get") name += "(" + RawDbusReader(message.body).string() + ")";
    ++calls[name];
  }
  return calls;
}

std::string accessibilityBusAddress(const std::string& sessionBusAddress) {
  RawDbusConnection session(sessionBusAddress);
  const auto reply = session.call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
  return RawDbusReader(reply.body).string();
}

}  // namespace wayfern::bench
