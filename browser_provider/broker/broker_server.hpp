#pragma once
// The connection broker process: one listener on the broker socket, a client session per accepted
// connection on a thread of its own, the watch on the parent whose exit ends the process, and the
// readiness line the starter waits for. The accept loop waits in poll on the listener, the parent's
// pidfd and a stop descriptor, never in a sleep.
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "browser_provider/broker/broker_client_registry.hpp"
#include "browser_provider/broker/broker_host_connections.hpp"
#include "browser_provider/broker/broker_request_handling.hpp"
#include "browser_provider/broker/broker_settings.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// Where the readiness line and the diagnostic lines go.
struct BrokerOutputs {
  int readiness;
  int diagnostics;
};

// A connection that sends no hello in this time is closed, so silent connections do not keep threads;
// an admitted client may then stay idle as long as it likes.
inline constexpr std::chrono::milliseconds kBrokerHelloTimeout{10'000};

class BrowserConnectionBrokerServer {
 public:
  BrowserConnectionBrokerServer(BrowserConnectionBrokerSettings settings, BrokerRequestHandling& requests,
                                BrokerHostConnections& connections, BrokerOutputs outputs,
                                std::chrono::milliseconds helloTimeout = kBrokerHelloTimeout);
  // Ends every client session and joins its thread, closes the listener and removes the socket file
  // when this process made it (an inherited one stays the starter's).
  ~BrowserConnectionBrokerServer();
  BrowserConnectionBrokerServer(const BrowserConnectionBrokerServer&) = delete;
  BrowserConnectionBrokerServer& operator=(const BrowserConnectionBrokerServer&) = delete;

  // Listener, parent watch, readiness line, then clients until stop() or the first failure: the
  // listener's or the watch's start-up failure, `socketOperationFailed` ("broker-accept") for a failed
  // accept. The parent's exit ends the process with status 0 from here.
  std::expected<void, BrowserProgramFailure> run();
  // From any thread: run() returns.
  void stop();
  // Run once by run() after the readiness line, before the first client is accepted: the maintenance
  // starts there.
  void onReadiness(std::function<void()> action) { onReadiness_ = std::move(action); }
  // Every client's count of leases on the tab, gone: the tab was discarded as gone. Takes each client's
  // lock in turn under the state lock.
  void forgetDebuggerLease(const BrowserConnectionBrokerTarget& target, std::int64_t tabID);

 private:
  struct ClientSession {
    int descriptor;
    std::atomic<bool> ended{false};
    std::thread thread;
  };

  std::expected<void, BrowserProgramFailure> openListener();
  std::expected<void, BrowserProgramFailure> watchParent();
  std::expected<void, BrowserProgramFailure> publishReadiness() const;
  std::expected<void, BrowserProgramFailure> acceptClients();
  void startSession(int descriptor);
  void joinEndedSessions();
  [[noreturn]] void endWithParent() const;
  // One client from its hello to its close (broker_client_session.cpp).
  void serveClient(int descriptor);
  void serveRequests(int descriptor, const std::string& clientID, BrowserConnectionBrokerClientResources& resources);

  BrowserConnectionBrokerSettings settings_;
  BrokerRequestHandling& requests_;
  BrokerHostConnections& connections_;
  BrokerOutputs outputs_;
  std::chrono::milliseconds helloTimeout_;
  std::recursive_mutex stateLock_;
  BrokerClientRegistry clients_;
  int listener_ = -1;
  bool createdListener_ = false;
  int parentWatch_ = -1;
  int stopEvent_ = -1;
  std::mutex sessionsLock_;
  std::list<std::unique_ptr<ClientSession>> sessions_;
  std::function<void()> onReadiness_;
};

}  // namespace browser_provider
