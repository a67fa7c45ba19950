#include "browser_provider/broker/broker_server.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "browser_provider/broker/broker_listener.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/files/write_all.hpp"

namespace browser_provider {

BrowserConnectionBrokerServer::BrowserConnectionBrokerServer(BrowserConnectionBrokerSettings settings,
                                                             BrokerRequestHandling& requests,
                                                             BrokerHostConnections& connections, BrokerOutputs outputs,
                                                             std::chrono::milliseconds helloTimeout)
    : settings_(std::move(settings)),
      requests_(requests),
      connections_(connections),
      outputs_(outputs),
      helloTimeout_(helloTimeout),
      stopEvent_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

BrowserConnectionBrokerServer::~BrowserConnectionBrokerServer() {
  {
    // A session blocked in a read or write wakes with an error and ends; its descriptor is closed only
    // after its thread is joined, so the number is never reused under it.
    const std::lock_guard held(sessionsLock_);
    for (auto& session : sessions_) ::shutdown(session->descriptor, SHUT_RDWR);
    for (auto& session : sessions_) {
      session->thread.join();
      ::close(session->descriptor);
    }
    sessions_.clear();
  }
  if (parentWatch_ >= 0) ::close(parentWatch_);
  if (listener_ >= 0) ::close(listener_);
  if (createdListener_) ::unlink(settings_.socketPath.c_str());
  if (stopEvent_ >= 0) ::close(stopEvent_);
}

void BrowserConnectionBrokerServer::stop() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(stopEvent_, &one, sizeof one);
}

void BrowserConnectionBrokerServer::forgetDebuggerLease(const BrowserConnectionBrokerTarget& target, std::int64_t tabID) {
  const std::lock_guard state(stateLock_);
  for (const auto& [clientID, record] : clients_.records()) {
    const std::lock_guard held(record->lock());
    record->forgetDebuggerLease({target, tabID});
  }
}

std::expected<void, BrowserProgramFailure> BrowserConnectionBrokerServer::run() {
  if (stopEvent_ < 0) return std::unexpected(BrowserProgramFailure::socketOperationFailed("broker-stop-event", errno));
  if (auto opened = openListener(); !opened) return opened;
  if (auto watched = watchParent(); !watched) return watched;
  if (auto published = publishReadiness(); !published) return published;
  if (onReadiness_) onReadiness_();
  return acceptClients();
}

std::expected<void, BrowserProgramFailure> BrowserConnectionBrokerServer::openListener() {
  auto listener = settings_.inheritsListener ? adoptInheritedBrokerListener(settings_.socketPath)
                                             : createBrokerListener(settings_.socketPath);
  if (!listener) return std::unexpected(std::move(listener.error()));
  const std::lock_guard held(stateLock_);
  listener_ = *listener;
  createdListener_ = !settings_.inheritsListener;
  return {};
}

std::expected<void, BrowserProgramFailure> BrowserConnectionBrokerServer::watchParent() {
  if (!settings_.parentProcessID) return {};
  const pid_t parent = *settings_.parentProcessID;
  if (::kill(parent, 0) != 0 && errno != EPERM) {
    return std::unexpected(BrowserProgramFailure::socketOperationFailed("broker-parent-liveness", errno));
  }
  // A pidfd names the process itself, so a recycled pid never stands in for a parent that has gone.
  const auto watch = static_cast<int>(::syscall(SYS_pidfd_open, parent, 0));
  if (watch < 0) {
    // Gone between the signal and the watch: the broker ends as it would a moment later.
    if (errno == ESRCH) endWithParent();
    return std::unexpected(BrowserProgramFailure::socketOperationFailed("broker-parent-watch", errno));
  }
  parentWatch_ = watch;
  return {};
}

std::expected<void, BrowserProgramFailure> BrowserConnectionBrokerServer::publishReadiness() const {
  if (!settings_.publishesReadiness) return {};
  auto line = encodedData(foundation::Json(foundation::JsonObject{
      {"brokerGeneration", foundation::Json(settings_.brokerGeneration)},
      {"kind", foundation::Json("broker-ready")},
      {"version", foundation::Json(std::int64_t{1})}}));
  if (!line) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("unsupported JSON value"));
  line->push_back('\n');
  if (auto written = foundation::writeAll(outputs_.readiness, *line); !written) {
    return std::unexpected(BrowserProgramFailure::socketOperationFailed("broker-readiness", written.error()));
  }
  return {};
}

void BrowserConnectionBrokerServer::endWithParent() const {
  ::unlink(settings_.socketPath.c_str());
  ::rmdir(std::filesystem::path(settings_.socketPath).parent_path().c_str());
  ::_exit(0);
}

std::expected<void, BrowserProgramFailure> BrowserConnectionBrokerServer::acceptClients() {
  for (;;) {
    pollfd watched[3] = {{listener_, POLLIN, 0}, {stopEvent_, POLLIN, 0}, {parentWatch_, POLLIN, 0}};
    const nfds_t count = parentWatch_ >= 0 ? 3 : 2;
    if (::poll(watched, count, -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(BrowserProgramFailure::socketOperationFailed("broker-accept", errno));
    }
    if (count == 3 && watched[2].revents != 0) endWithParent();
    if (watched[1].revents != 0) return {};
    if (watched[0].revents == 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
      return std::unexpected(BrowserProgramFailure::socketOperationFailed("broker-accept", errno));
    }
    joinEndedSessions();
    startSession(client);
  }
}

void BrowserConnectionBrokerServer::startSession(int descriptor) {
  const std::lock_guard held(sessionsLock_);
  auto& session = sessions_.emplace_back(std::make_unique<ClientSession>(descriptor));
  session->thread = std::thread([this, raw = session.get()] {
    serveClient(raw->descriptor);
    raw->ended = true;
  });
}

void BrowserConnectionBrokerServer::joinEndedSessions() {
  const std::lock_guard held(sessionsLock_);
  std::erase_if(sessions_, [](const std::unique_ptr<ClientSession>& session) {
    if (!session->ended) return false;
    session->thread.join();
    ::close(session->descriptor);
    return true;
  });
}

}  // namespace browser_provider
