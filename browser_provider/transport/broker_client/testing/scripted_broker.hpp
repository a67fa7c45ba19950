#pragma once
// For tests: the broker's side of the broker socket, played by a thread of the test on a real Unix
// socket (mode 0600, in a temporary directory). Each accepted connection runs the script with its
// index; the script reads and writes frames with the broker's own encoders.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/transport/broker_protocol/broker_messages.hpp"
#include "foundation/files/unix_socket_address.hpp"

namespace browser_provider::testing {

inline constexpr std::string_view kScriptedBrokerGeneration = "0b5cd7a4-5f0e-4c59-8d4a-2f6a9c1e7d13";
// The tab the scripted browsers of the page waiters' tests show.
inline constexpr std::int64_t kScriptedTabID = 7;

// One accepted connection of the scripted broker.
struct BrokerPeer {
  int descriptor = -1;
  int index = 0;

  // The next frame; nothing at the end of input or on any failure.
  std::optional<BrowserProgramJSONValue> read() const {
    auto frame = readFrame(descriptor, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
    if (!frame) return std::nullopt;
    return std::move(*frame);
  }
  void send(const BrowserProgramJSONValue& frame) const {
    (void)writeFrame(frame, descriptor, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
  }
  // A frame of this text as it is, for answers the encoders would not write.
  void sendText(std::string_view payload) const {
    (void)writeFrameText(payload, descriptor, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
  }
  // Reads the hello and answers it as the broker does; the hello's client id, empty when none came.
  std::string acceptHello(std::string_view generation = kScriptedBrokerGeneration) const {
    auto frame = read();
    if (!frame) return {};
    const std::string* clientID = frame->findString("clientId");
    if (clientID == nullptr) return {};
    send(toJSON(BrokerReady{*clientID, std::string(generation)}));
    return *clientID;
  }
  // Reads the next request; nothing when the client sent none.
  std::optional<BrokerRequest> readRequest(std::string_view clientID) const {
    auto frame = read();
    if (!frame) return std::nullopt;
    auto request = decodeBrokerRequest(*frame, clientID);
    if (!request) return std::nullopt;
    return *request;
  }
  // True when the client closed the connection within `milliseconds`.
  bool closedWithin(int milliseconds) const {
    pollfd watched{descriptor, POLLIN, 0};
    if (::poll(&watched, 1, milliseconds) <= 0) return false;
    char byte = 0;
    return ::recv(descriptor, &byte, 1, MSG_PEEK) == 0;
  }
};

class ScriptedBroker {
 public:
  using Script = std::function<void(const BrokerPeer&)>;

  ScriptedBroker(const std::filesystem::path& directory, Script script, ::mode_t mode = 0600)
      : path_((directory / "broker.sock").string()), script_(std::move(script)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || foundation::bindUnixSocket(listener_, path_) != 0 ||
        ::chmod(path_.c_str(), mode) != 0 || ::listen(listener_, 8) != 0) {
      throw std::runtime_error("cannot listen on the scripted broker socket");
    }
    if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the stop pipe");
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedBroker() {
    (void)::write(stop_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  ScriptedBroker(const ScriptedBroker&) = delete;
  ScriptedBroker& operator=(const ScriptedBroker&) = delete;

  const std::string& path() const { return path_; }
  int connections() const { return connections_.load(); }

 private:
  void serve() {
    for (int index = 0;; ++index) {
      pollfd watched[] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(watched, 2, -1) <= 0 || (watched[1].revents & POLLIN) != 0) return;
      const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted < 0) return;
      connections_.fetch_add(1);
      script_(BrokerPeer{accepted, index});
      ::close(accepted);
    }
  }

  std::string path_;
  Script script_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace browser_provider::testing
