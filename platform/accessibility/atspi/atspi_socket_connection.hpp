#pragma once
// AtspiSocketConnection: a connection of its own to the accessibility bus, read and written by the thread
// that uses it. A batch of calls on the shared GDBus connection costs two thread hand-offs per call (the
// connection's I/O thread writes each message and reads each reply, a header and a body at a time), and
// that, not the targets, bounded a large read. Here the calling thread writes its calls and reads the
// replies itself, many to a system call, and reads the replies off the wire (atspi_wire_reply.hpp).
// GDBus writes the calls whose parameters it alone encodes.
//
// One thread at a time uses a connection. Signals and replies to calls it no longer waits for are
// dropped.
#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility/atspi/atspi_wire_reply.hpp"

namespace platform {

class AtspiSocketConnection {
 public:
  // Connects to a "unix:path=" or "unix:abstract=" address (the first of a list that is one), says who
  // it is with EXTERNAL and Hello, waiting at most `timeout`.
  static std::expected<std::unique_ptr<AtspiSocketConnection>, std::string> open(const std::string& address,
                                                                                 std::chrono::milliseconds timeout);
  // The same to the server of the process `processID` (no bus daemon: no Hello, and calls name no
  // destination); a socket whose other end is another process is closed before anything is sent on it.
  static std::expected<std::unique_ptr<AtspiSocketConnection>, std::string> openToPeer(const std::string& address,
                                                                                       std::int32_t processID,
                                                                                       std::chrono::milliseconds timeout);
  ~AtspiSocketConnection();
  AtspiSocketConnection(const AtspiSocketConnection&) = delete;
  AtspiSocketConnection& operator=(const AtspiSocketConnection&) = delete;

  // Gives the message the next serial and queues it; what the socket takes at once is written.
  // The serial, or why the message cannot be sent.
  std::expected<std::uint32_t, std::string> send(GDBusMessage* message);
  // A method call (no auto-start; an empty `destination` names none) with `parameters` (a tuple, or
  // null), sent as `send` does. Calls whose
  // parameters hold only numbers, strings and tuples of them are written here byte by byte, the others
  // by GDBus.
  std::expected<std::uint32_t, std::string> call(const std::string& destination, const std::string& path,
                                                 const std::string& interface, const std::string& member,
                                                 GVariant* parameters);
  // The method returns and errors that came in, waiting until `until` for one while writing what is
  // queued. Empty at `until`, or once the connection is closed (`closed` then says so).
  std::vector<AtspiWireReply> receive(std::chrono::steady_clock::time_point until);
  bool closed() const { return socket_ < 0; }
  // The process at the other end, as the kernel knows it from the socket; nullopt once closed.
  std::optional<std::int32_t> peerProcessID() const;

 private:
  explicit AtspiSocketConnection(int socket) : socket_(socket) {}
  static std::expected<std::unique_ptr<AtspiSocketConnection>, std::string> connected(const std::string& address);
  // Authenticated with EXTERNAL, BEGIN queued.
  std::expected<void, std::string> authenticate(std::chrono::steady_clock::time_point until);
  void close();
  bool flush();
  bool writeCall(const std::string& destination, const std::string& path, const std::string& interface,
                 const std::string& member, GVariant* parameters);
  bool fill();
  std::vector<AtspiWireReply> takeReplies();

  int socket_;
  std::uint32_t serial_ = 0;
  std::vector<std::uint8_t> output_;
  std::size_t written_ = 0;
  std::vector<std::uint8_t> input_;
  std::size_t read_ = 0;
};

}  // namespace platform
