#pragma once
// A D-Bus connection spoken on its socket by hand, for the benchmarks' floors: method calls are written
// as bytes and replies read off the socket with only their header looked at, so what a client library
// adds (message objects, typed values, threads) costs nothing here. It can also become a monitor, to
// count the calls another client makes on the same bus.
#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <string>
#include <vector>

namespace wayfern::bench {

// A message body under construction, aligned as the wire wants (the body starts 8-aligned).
class RawDbusBody {
 public:
  RawDbusBody& uint32(std::uint32_t value);
  RawDbusBody& int32(std::int32_t value) { return uint32(static_cast<std::uint32_t>(value)); }
  RawDbusBody& string(const std::string& value);
  RawDbusBody& strings(const std::vector<std::string>& values);
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  const std::string& signature() const { return signature_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::string signature_;
};

enum class RawDbusType : std::uint8_t { methodCall = 1, methodReturn = 2, error = 3, signal = 4 };

// A message read, with the header fields the floors look at.
struct RawDbusMessage {
  RawDbusType type = RawDbusType::signal;
  std::uint32_t replySerial = 0;
  std::string interface;
  std::string member;
  std::string destination;
  std::string signature;
  std::vector<std::uint8_t> body;
};

// Reads a body's values at their wire alignment; a value that runs past the end ends the benchmark.
class RawDbusReader {
 public:
  explicit RawDbusReader(std::span<const std::uint8_t> body, std::size_t offset = 0) : body_(body), offset_(offset) {}
  std::uint32_t uint32();
  std::string string();  // also an object path
  std::string signature();
  void align(std::size_t to);
  std::size_t offset() const { return offset_; }
  // Steps over one value of a single complete type (a variant's content).
  void skip(std::string_view type);

 private:
  std::string_view skipOne(std::string_view type);
  std::span<const std::uint8_t> body_;
  std::size_t offset_ = 0;
};

class RawDbusConnection {
 public:
  // Connects to a "unix:path=" or "unix:abstract=" address, authenticates and says Hello.
  explicit RawDbusConnection(const std::string& address);
  ~RawDbusConnection();
  RawDbusConnection(const RawDbusConnection&) = delete;
  RawDbusConnection& operator=(const RawDbusConnection&) = delete;

  // Writes a method call (no auto-start, as the reader's are); answers its serial.
  std::uint32_t send(const std::string& destination, const std::string& path, const std::string& interface,
                     const std::string& member, const RawDbusBody& body = {});
  // The next message, waiting at most `timeoutMs` (nothing then: false).
  bool receive(RawDbusMessage& message, int timeoutMs);
  // A call and the wait for its reply, for the set-up around the floors.
  RawDbusMessage call(const std::string& destination, const std::string& path, const std::string& interface,
                      const std::string& member, const RawDbusBody& body = {});
  // From now on this connection sees the method calls on the bus and sends nothing more.
  void becomeMonitorOfMethodCalls();

 private:
  bool fill(int timeoutMs);
  int socket_ = -1;
  std::uint32_t serial_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
};

// The method calls a monitor saw, by "interface.member", until the bus went quiet for `quietMs`.
std::map<std::string, std::size_t> tallyMonitoredCalls(RawDbusConnection& monitor, const std::string& destination,
                                                       int quietMs);

// The accessibility bus's address, asked of org.a11y.Bus on the session bus at `sessionBusAddress`.
std::string accessibilityBusAddress(const std::string& sessionBusAddress);

}  // namespace wayfern::bench
