#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_service.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "app/browser_integration/owned_runtime/lifecycle/lifecycle_frames.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/process_lifecycle_registration.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/json/json.hpp"
#include "libs/code_identity/peer_identity_check.hpp"
#include "libs/lifecycle_protocol/frame_reading.hpp"
#include "libs/lifecycle_protocol/lifecycle_frames.hpp"
#include "platform/browser_installation/process_table.hpp"

namespace wayfern {
namespace {

using Failure = MacOSOwnedBrowserProcessLifecycleFailure;
using foundation::Json;

constexpr std::string_view kHelperIdentifier = "ai.corvane.talvo.browser-lifecycle";
constexpr std::string_view kNodeIdentifier = "node";
constexpr std::string_view kDirectoryTemplate = "BrowserProcessLifecycle.XXXXXX";
constexpr std::string_view kSocketName = "guard.sock";
constexpr int kListenBacklog = 16;
constexpr std::chrono::milliseconds kAcceptPoll{100};
constexpr std::chrono::milliseconds kFirstBackOff{100};
constexpr std::chrono::milliseconds kLongestBackOff{1000};
constexpr std::size_t kLifetimeReadBytes = 4096;
constexpr std::size_t kLargestExecutablePath = 4096;

bool isResourceFailure(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS; }

// The peer check's refusal as the service's failure: its code's status, a missing hardened runtime, or an
// identity that cannot be established.
Failure peerFailure(const PeerIdentityRefusal& refusal) {
  switch (refusal.problem) {
    case PeerIdentityProblem::traced:
    case PeerIdentityProblem::loaderInjection:
      return Failure::peerHardenedRuntime();
    case PeerIdentityProblem::executableRefused:
      if (refusal.executable && refusal.executable->kind == ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing) {
        return Failure::peerHardenedRuntime();
      }
      return Failure::peerSignature(refusal.executable ? refusal.executable->status() : 0);
    default:
      return Failure::peerIdentity();
  }
}

std::expected<pid_t, Failure> parentProcessIdentifier(pid_t pid) {
  const auto parentage = platform::systemProcessTable().parentage(pid);
  if (!parentage || parentage->processID != pid || parentage->parentProcessID <= 1) {
    return std::unexpected(Failure::peerIdentity());
  }
  return parentage->parentProcessID;
}

// The program the process runs; a deleted file keeps its " (deleted)" suffix, so it never matches a path.
std::optional<std::string> executablePath(pid_t pid) {
  std::array<char, kLargestExecutablePath> buffer{};
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (length < 1 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::expected<void, Failure> configurePeer(int connection, std::chrono::milliseconds deadline) {
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(deadline.count() / 1000);
  timeout.tv_usec = static_cast<suseconds_t>((deadline.count() % 1000) * 1000);
  if (::fcntl(connection, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(connection, F_SETFL, 0) != 0 ||
      ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
      ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) {
    return std::unexpected(Failure::socketOperation("configurePeer", errno));
  }
  return {};
}

void removeEndpoint(const std::string& socketPath, const std::filesystem::path& directory) {
  if (!socketPath.empty()) ::unlink(socketPath.c_str());
  ::rmdir(directory.c_str());
}

}  // namespace

MacOSOwnedBrowserProcessLifecycleService::MacOSOwnedBrowserProcessLifecycleService(
    foundation::Uuid generation, std::filesystem::path nodeURL,
    std::shared_ptr<const ExecutableIdentityCheck> identityCheck, foundation::Clock& clock,
    ProcessLifecycleServiceOptions options)
    : generation_(generation.lowercaseText()),
      nodeURL_(std::move(nodeURL)),
      identityCheck_(std::move(identityCheck)),
      clock_(clock),
      options_(std::move(options)),
      queue_(std::make_unique<boost::asio::thread_pool>(static_cast<std::size_t>(options_.workerCount))) {}

MacOSOwnedBrowserProcessLifecycleService::~MacOSOwnedBrowserProcessLifecycleService() {
  bool started = false;
  {
    std::lock_guard lock(lock_);
    started = guarded_.started;
  }
  if (started) stop();
  queue_->join();
  sources_.reset();
}

std::expected<MacOSOwnedBrowserProcessLifecycleService::Endpoint, Failure>
MacOSOwnedBrowserProcessLifecycleService::start(const std::filesystem::path& parentDirectory) {
  std::lock_guard lock(lock_);
  if (guarded_.started || guarded_.sealed || guarded_.stopped) return std::unexpected(Failure::alreadyStarted());
  struct stat parent {};
  if (::lstat(parentDirectory.c_str(), &parent) != 0 || parent.st_uid != ::geteuid() || !S_ISDIR(parent.st_mode) ||
      (parent.st_mode & 07777) != 0700) {
    return std::unexpected(Failure::invalidProductRoot());
  }
  std::string directoryTemplate = (parentDirectory / kDirectoryTemplate).string();
  if (::mkdtemp(directoryTemplate.data()) == nullptr)
    return std::unexpected(Failure::socketOperation("mkdtemp", errno));
  const std::filesystem::path directory = directoryTemplate;
  const std::string socketPath = (directory / kSocketName).string();
  if (::chmod(directory.c_str(), 0700) != 0) {
    removeEndpoint(socketPath, directory);
    return std::unexpected(Failure::invalidProductRoot());
  }

  // Closed here on every failure below; once started, the accept loop closes it when it ends.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const auto fail = [&](Failure failure) {
    if (listener >= 0) ::close(listener);
    removeEndpoint(socketPath, directory);
    return std::unexpected(std::move(failure));
  };
  if (listener < 0) {
    return fail(Failure::socketOperation("socket", errno));
  }
  if (const int error = foundation::bindUnixSocket(listener, socketPath); error != 0) {
    return fail(Failure::socketOperation("bindOrListen", error));
  }
  if (::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listener, kListenBacklog) != 0) {
    return fail(Failure::socketOperation("bindOrListen", errno));
  }
  std::array<std::uint8_t, 32> random{};
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
    return fail(Failure::peerSignature(errno));
  }
  int sourcesError = 0;
  sources_ = DescriptorReadSources::make(queue_->get_executor(), sourcesError);
  if (!sources_) return fail(Failure::socketOperation("socket", sourcesError));
  const std::string nonce = foundation::lowercaseHex(random);

  guarded_.listener = listener;
  guarded_.started = true;
  completion_.enter();
  boost::asio::post(*queue_, [this, socketPath, directory, nonce] { acceptConnections(socketPath, directory, nonce); });
  return Endpoint{socketPath, nonce};
}

void MacOSOwnedBrowserProcessLifecycleService::backOffAfterResourceFailure(std::chrono::milliseconds& backOff) {
  {
    std::lock_guard lock(lock_);
    if (guarded_.stopped) return;
  }
  // `stop` signals the semaphore, which cuts the wait short.
  static_cast<void>(listenerWake_.try_acquire_for(backOff));
  backOff = std::min(backOff * 2, kLongestBackOff);
}

void MacOSOwnedBrowserProcessLifecycleService::acceptConnections(std::string socketPath,
                                                                 std::filesystem::path directory, std::string nonce) {
  std::chrono::milliseconds backOff = kFirstBackOff;
  int listener = -1;
  bool running = false;
  {
    std::lock_guard lock(lock_);
    listener = guarded_.listener;
    running = !guarded_.stopped;
  }
  while (running) {
    pollfd readable{listener, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(kAcceptPoll.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      if (!isResourceFailure(errno) && errno != EAGAIN) break;
      backOffAfterResourceFailure(backOff);
    } else if (ready > 0) {
      if ((readable.revents & POLLIN) == 0) break;
      const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) {
        if (isResourceFailure(errno)) {
          backOffAfterResourceFailure(backOff);
        } else if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
          break;
        }
      } else {
        backOff = kFirstBackOff;
        std::unique_lock lock(lock_);
        if (guarded_.stopped || guarded_.sealed) {
          ::close(connection);
        } else {
          guarded_.peers.insert(connection);
          lock.unlock();
          completion_.enter();
          boost::asio::post(*queue_, [this, connection, nonce] {
            handleRegistration(connection, nonce);
            completion_.leave();
          });
        }
      }
    }
    std::lock_guard lock(lock_);
    running = !guarded_.stopped;
  }
  {
    std::lock_guard lock(lock_);
    ::close(guarded_.listener);
    guarded_.listener = -1;
  }
  removeEndpoint(socketPath, directory);
  completion_.leave();
}

std::expected<std::string, Failure> MacOSOwnedBrowserProcessLifecycleService::readRegistration(int connection) const {
  const auto deadline = std::chrono::steady_clock::now() + options_.registrationDeadline;
  std::string line;
  for (;;) {
    if (line.size() > kLifecycleFrameLimit) return std::unexpected(Failure::invalidProtocol());
    const auto remaining = deadline - std::chrono::steady_clock::now();
    if (remaining <= std::chrono::steady_clock::duration::zero()) {
      return std::unexpected(Failure::socketOperation("readRegistration", ETIMEDOUT));
    }
    // Rounded up, so a wait never ends before the deadline.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    pollfd readable{connection, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(milliseconds));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::unexpected(Failure::socketOperation("readRegistration", errno));
    if (ready == 0) return std::unexpected(Failure::socketOperation("readRegistration", ETIMEDOUT));
    char byte = 0;
    const ssize_t read = ::recv(connection, &byte, 1, 0);
    if (read < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (read < 0) return std::unexpected(Failure::socketOperation("readRegistration", errno));
    if (read == 0) return std::unexpected(Failure::socketOperation("readRegistration", ECONNRESET));
    if (byte == '\n') {
      if (auto checked = checkFrameLine(line); !checked) return std::unexpected(checked.error());
      return line;
    }
    line.push_back(byte);
  }
}

std::expected<void, Failure> MacOSOwnedBrowserProcessLifecycleService::registerConnection(int connection,
                                                                                          const std::string& nonce,
                                                                                          RegistrationPointer& created,
                                                                                          std::string& registrationId) {
  if (auto configured = configurePeer(connection, options_.registrationDeadline); !configured) return configured;
  auto peer = verifySocketPeer(*identityCheck_, connection, "lifecycle helper", kHelperIdentifier);
  if (!peer) return std::unexpected(peerFailure(peer.error()));
  const pid_t helperPid = peer->processID;
  ProcessIdentity helper =
      captureProcessIdentity(helperPid, std::make_shared<const foundation::UniqueDescriptor>(std::move(peer->process)));

  const auto line = readRegistration(connection);
  if (!line) return std::unexpected(line.error());
  const auto frame = lifecycle_protocol::readProcessRegistration(*line, generation_, nonce);
  if (!frame) return std::unexpected(Failure::invalidProtocol());
  registrationId = frame->registrationId;

  const auto nodePid = parentProcessIdentifier(helperPid);
  if (!nodePid) return std::unexpected(nodePid.error());
  ProcessIdentity node = captureProcessIdentity(*nodePid, nullptr);
  const auto nodePath = executablePath(*nodePid);
  if (!nodePath || *nodePath != nodeURL_.string()) return std::unexpected(Failure::peerIdentity());
  if (auto verified = verifyRunningProcess(*identityCheck_, *nodePid, "Node runtime", kNodeIdentifier); !verified) {
    return std::unexpected(peerFailure(verified.error()));
  }
  std::vector<ProcessIdentity> processes{std::move(helper), std::move(node)};
  const ProcessExitWatch::QueueFactory defaultQueue = [] { return ::epoll_create1(EPOLL_CLOEXEC); };
  auto watch = ProcessExitWatch::watch(processes, options_.makeExitQueue ? options_.makeExitQueue : defaultQueue);
  if (!watch) return std::unexpected(watch.error());
  // Still the parent: the helper was not orphaned meanwhile, and both processes still run.
  const auto parentNow = parentProcessIdentifier(helperPid);
  if (!parentNow || *parentNow != *nodePid) return std::unexpected(Failure::peerIdentity());
  for (const ProcessIdentity& identity : processes) {
    if (identity.token && signalProcess(identity, 0) == ProcessProbe::gone)
      return std::unexpected(Failure::peerIdentity());
  }

  std::expected<void, Failure> written;
  {
    std::lock_guard lock(lock_);
    if (guarded_.sealed || guarded_.stopped) return std::unexpected(Failure::registrationRejected());
    if (guarded_.registrations.contains(registrationId)) return std::unexpected(Failure::invalidProtocol());
    created = std::make_shared<Registration>();
    created->id = registrationId;
    created->socket = connection;
    created->processes = std::move(processes);
    created->exitWatch.emplace(std::move(*watch));
    guarded_.registrations.emplace(registrationId, created);
    written = writeLifecycleFrame(processFrame("registered", generation_, registrationId), connection);
  }
  // Watched even when "registered" could not be written: what ends the processes stays known.
  observeProcessExits(created);
  if (!written) return written;
  if (::fcntl(connection, F_SETFL, O_NONBLOCK) != 0) {
    return std::unexpected(Failure::socketOperation("configureLifetime", errno));
  }
  completion_.enter();
  auto observer = sources_->observe(
      connection, [this, created] { readLifetime(created); }, [this, created] { releaseTransport(created); });
  {
    std::lock_guard lock(lock_);
    created->socketObserver = observer;
    if (guarded_.stopped) observer->cancel();
  }
  observer->activate();
  return {};
}

void MacOSOwnedBrowserProcessLifecycleService::handleRegistration(int connection, const std::string& nonce) {
  RegistrationPointer created;
  std::string registrationId;
  const auto registered = registerConnection(connection, nonce, created, registrationId);
  if (registered) return;
  // Only a failed exit watch is answered, so the helper can tell its parent why.
  if (const auto* operation = std::get_if<LifecycleSocketOperation>(&registered.error().payload());
      operation != nullptr && !created && !registrationId.empty() && operation->operation != "readRegistration" &&
      operation->operation != "configurePeer") {
    lifecycle_protocol::ProcessRegistrationRejection rejection;
    rejection.generation = generation_;
    rejection.registrationId = registrationId;
    rejection.operation = operation->operation;
    rejection.errorNumber = operation->code;
    static_cast<void>(writeLifecycleFrame(lifecycle_protocol::toJSON(rejection), connection));
  }
  std::lock_guard lock(lock_);
  if (created) created->state = RegistrationState::unknown;
  closePeerLocked(connection);
  if (created) {
    created->transportReleased = true;
    removeFinishedRegistration(created);
  }
}

void MacOSOwnedBrowserProcessLifecycleService::closePeerLocked(int connection) {
  guarded_.peers.erase(connection);
  ::close(connection);
}

void MacOSOwnedBrowserProcessLifecycleService::observeProcessExits(const RegistrationPointer& registration) {
  int queue = -1;
  {
    std::lock_guard lock(lock_);
    queue = registration->exitWatch->descriptor();
  }
  completion_.enter();
  auto observer = sources_->observe(
      queue, [this, registration] { collectProcessExits(registration); },
      [this, registration] {
        {
          std::lock_guard lock(lock_);
          registration->exitWatch.reset();
          registration->exitObserver = nullptr;
        }
        completion_.leave();
      });
  {
    std::lock_guard lock(lock_);
    registration->exitObserver = observer;
    if (guarded_.stopped) observer->cancel();
  }
  observer->activate();
}

void MacOSOwnedBrowserProcessLifecycleService::collectProcessExits(const RegistrationPointer& registration) {
  std::lock_guard lock(lock_);
  if (!registration->exitWatch) return;
  const auto exited = registration->exitWatch->collectExits();
  if (!exited) {
    registration->state = RegistrationState::unknown;
    if (registration->exitObserver) registration->exitObserver->cancel();
    return;
  }
  for (const pid_t pid : *exited) {
    registration->exitedProcesses.insert(pid);
    removeFinishedRegistration(registration);
  }
  if (registration->exitedProcesses.size() == 2 && registration->exitObserver) registration->exitObserver->cancel();
}

void MacOSOwnedBrowserProcessLifecycleService::readLifetime(const RegistrationPointer& registration) {
  std::array<char, kLifetimeReadBytes> buffer{};
  for (;;) {
    const ssize_t read = ::recv(registration->socket, buffer.data(), buffer.size(), 0);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0 && errno == EAGAIN) return;
    std::lock_guard lock(lock_);
    std::expected<void, Failure> handled;
    if (read > 0) {
      handled = receiveLifetimeBytes(*registration, std::string_view(buffer.data(), static_cast<std::size_t>(read)));
    } else if (read == 0) {
      handled = finishConnection(*registration);
      if (handled) return;
    } else {
      handled = std::unexpected(Failure::socketOperation("readLifetime", errno));
    }
    if (!handled) {
      registration->state = RegistrationState::unknown;
      if (registration->socketObserver) registration->socketObserver->cancel();
      return;
    }
  }
}

std::expected<void, Failure> MacOSOwnedBrowserProcessLifecycleService::receiveLifetimeBytes(Registration& registration,
                                                                                            std::string_view bytes) {
  if (registration.receivedClosed) return std::unexpected(Failure::invalidProtocol());
  registration.input.append(bytes);
  if (registration.input.size() > kLifecycleFrameLimit + 1) return std::unexpected(Failure::invalidProtocol());
  const std::size_t end = registration.input.find('\n');
  if (end == std::string::npos) {
    if (registration.input.size() > kLifecycleFrameLimit) return std::unexpected(Failure::invalidProtocol());
    return {};
  }
  const std::string_view line = std::string_view(registration.input).substr(0, end);
  if (auto checked = checkFrameLine(line); !checked) return checked;
  if (!lifecycle_protocol::readClosedFrame(line, generation_, registration.id))
    return std::unexpected(Failure::invalidProtocol());
  registration.input.erase(0, end + 1);
  registration.receivedClosed = true;
  if (registration.state == RegistrationState::pending) registration.state = RegistrationState::closed;
  if (auto written = writeLifecycleFrame(processFrame("ack", generation_, registration.id), registration.socket);
      !written) {
    return written;
  }
  if (!registration.input.empty()) return std::unexpected(Failure::invalidProtocol());
  return {};
}

std::expected<void, Failure> MacOSOwnedBrowserProcessLifecycleService::finishConnection(Registration& registration) {
  if (!registration.receivedClosed || !registration.input.empty()) return std::unexpected(Failure::invalidProtocol());
  registration.finishedConnection = true;
  if (registration.socketObserver) registration.socketObserver->cancel();
  return {};
}

void MacOSOwnedBrowserProcessLifecycleService::releaseTransport(const RegistrationPointer& registration) {
  {
    std::lock_guard lock(lock_);
    closePeerLocked(registration->socket);
    registration->transportReleased = true;
    removeFinishedRegistration(registration);
    registration->socketObserver = nullptr;
  }
  completion_.leave();
}

void MacOSOwnedBrowserProcessLifecycleService::removeFinishedRegistration(const RegistrationPointer& registration) {
  if (!registration->isFinished()) return;
  const auto found = guarded_.registrations.find(registration->id);
  if (found != guarded_.registrations.end() && found->second == registration) guarded_.registrations.erase(found);
}

}  // namespace wayfern
