#pragma once
// For the live road's tests: a socket between one broker client and the broker that passes every frame
// unchanged both ways and notes, for each request, its operation (a debugger command's DevTools method in
// place of "connection.call") and whether the broker answered it with a result. What a waiter gave back
// is then counted where the broker received it.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/transport/broker_protocol/broker_messages.hpp"
#include "foundation/files/unix_socket_address.hpp"

namespace browser_provider::live_road {

struct RelayedRequest {
  std::string operation;
  bool answered = false;
  bool succeeded = false;
};

class RecordingBrokerRelay {
 public:
  // Listens at `path` (made the user's own 0600 socket, as the client requires) for clients of `broker`.
  RecordingBrokerRelay(std::string broker, std::string path) : broker_(std::move(broker)), path_(std::move(path)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (foundation::bindUnixSocket(listener_, path_) != 0 || ::listen(listener_, 4) != 0) {
      throw std::runtime_error("the relay cannot listen at " + path_ + ": " + std::strerror(errno));
    }
    std::filesystem::permissions(path_, std::filesystem::perms(0600));
    acceptor_ = std::thread([this] { accept(); });
  }
  ~RecordingBrokerRelay() {
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    {
      const std::lock_guard guard(lock_);
      for (const int descriptor : descriptors_) ::shutdown(descriptor, SHUT_RDWR);
    }
    for (auto& pump : pumps_) pump.join();
    for (const int descriptor : descriptors_) ::close(descriptor);
    ::close(listener_);
    std::filesystem::remove(path_);
  }
  RecordingBrokerRelay(const RecordingBrokerRelay&) = delete;
  RecordingBrokerRelay& operator=(const RecordingBrokerRelay&) = delete;

  const std::string& path() const { return path_; }

  // The requests relayed so far, in order.
  std::vector<RelayedRequest> requests() const {
    const std::lock_guard guard(lock_);
    std::vector<RelayedRequest> requests;
    for (const auto& id : order_) requests.push_back(requests_.at(id));
    return requests;
  }
  // What was relayed so far is no longer counted.
  void forget() {
    const std::lock_guard guard(lock_);
    order_.clear();
    requests_.clear();
  }
  // How many requests of `operation` the broker answered with a result.
  std::size_t succeeded(std::string_view operation) const {
    return std::ranges::count_if(requests(), [&](const RelayedRequest& request) {
      return request.operation == operation && request.succeeded;
    });
  }
  std::size_t sent(std::string_view operation) const {
    return std::ranges::count_if(requests(), [&](const auto& request) { return request.operation == operation; });
  }

 private:
  void accept() {
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      const int broker = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (foundation::connectUnixSocket(broker, broker_) != 0) {
        ::close(broker);
        ::close(client);
        continue;
      }
      const std::lock_guard guard(lock_);
      descriptors_.insert(descriptors_.end(), {client, broker});
      pumps_.emplace_back([this, client, broker] { pass(client, broker, true); });
      pumps_.emplace_back([this, client, broker] { pass(broker, client, false); });
    }
  }

  // Frames from `from` to `to` until either end closes, which closes the other too.
  void pass(int from, int to, bool fromClient) {
    for (;;) {
      auto frame = readFrame(from, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
      if (!frame) break;
      note(*frame, fromClient);
      if (!writeFrame(*frame, to, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes)) break;
    }
    ::shutdown(from, SHUT_RDWR);
    ::shutdown(to, SHUT_RDWR);
  }

  void note(const foundation::Json& frame, bool fromClient) {
    const auto* kind = frame.findString("kind");
    const auto* requestID = frame.findString("requestId");
    if (kind == nullptr || requestID == nullptr) return;
    const std::lock_guard guard(lock_);
    if (fromClient) {
      const auto* operation = frame.findString("operation");
      if (operation == nullptr) return;
      order_.push_back(*requestID);
      requests_[*requestID] = {commandOf(frame).value_or(*operation), false, false};
      return;
    }
    const auto response = decodeBrokerResponse(frame);
    const auto found = requests_.find(*requestID);
    if (!response || found == requests_.end()) return;
    found->second.answered = true;
    found->second.succeeded = std::holds_alternative<BrokerResponse::Result>(response->outcome);
  }

  // The DevTools method of a "debugger.sendCommand" call.
  static std::optional<std::string> commandOf(const foundation::Json& request) {
    const auto* arguments = request.find("arguments");
    if (arguments == nullptr || *request.findString("operation") != "connection.call") return std::nullopt;
    const auto* nameSpace = arguments->findString("namespace");
    const auto* method = arguments->findString("method");
    const auto* callArguments = arguments->find("arguments");
    if (nameSpace == nullptr || method == nullptr || callArguments == nullptr) return std::nullopt;
    if (*nameSpace != "debugger" || *method != "sendCommand") return *nameSpace + "." + *method;
    const auto* list = callArguments->ifArray();
    if (list == nullptr || list->size() < 2 || (*list)[1].ifString() == nullptr) return std::nullopt;
    return *(*list)[1].ifString();
  }

  const std::string broker_;
  const std::string path_;
  int listener_ = -1;
  std::thread acceptor_;
  mutable std::mutex lock_;
  std::vector<int> descriptors_;
  std::vector<std::thread> pumps_;
  std::vector<std::string> order_;
  std::map<std::string, RelayedRequest, std::less<>> requests_;
};

}  // namespace browser_provider::live_road
