#include "workers/owned_browser_worker/owned_worker_resource_guard.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <optional>
#include <string_view>

#include "foundation/concurrency/spawned_task.hpp"
#include "libs/program_runtime/worker/worker_process_start.hpp"
#include "platform/parent_process/expected_parent.hpp"
#include "workers/owned_browser_worker/owned_worker_exit.hpp"

namespace workers {
namespace {

// The parent the worker belongs to; read by the parent-death signal's handler.
volatile std::sig_atomic_t guardedParentProcess = 0;

// Async-signal-safe: one write and the end, without exit handlers.
[[noreturn]] void endForResourceFailure(std::string_view code, int status) {
  static constexpr std::string_view kPrefix = "corvane-talvo-owned-worker resource failure: ";
  char message[128];
  std::size_t length = 0;
  for (const auto part : {kPrefix, code, std::string_view("\n")}) {
    for (const char byte : part) message[length++] = byte;
  }
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, length);
  endOwnedWorkerProcess(status);
}

void onParentDeathSignal(int) {
  if (platform::parentProcessGone(guardedParentProcess)) endForResourceFailure("parent-exited", kOwnedWorkerStatusTemporaryFailure);
}

// A real-time signal, which the engine leaves alone (its own thread signal is SIGUSR1); the kernel sends it
// only once asked, after the handler is in place.
int parentDeathSignal() { return SIGRTMIN + 4; }

void watchParentDeath() {
  struct sigaction action {};
  action.sa_handler = onParentDeathSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(parentDeathSignal(), &action, nullptr) != 0 ||
      ::prctl(PR_SET_PDEATHSIG, parentDeathSignal()) != 0) {
    endForResourceFailure("resource-limit-install-failed", kOwnedWorkerStatusSoftwareError);
  }
}

bool limitCpuTime(std::chrono::seconds seconds) {
  rlimit current{};
  if (::getrlimit(RLIMIT_CPU, &current) != 0) return false;
  const auto allowed = static_cast<rlim_t>(seconds.count());
  // A privileged worker could raise a lower hard limit its parent set; it never does.
  if (current.rlim_max != RLIM_INFINITY && current.rlim_max < allowed) return false;
  const rlimit limit{allowed, allowed};
  return ::setrlimit(RLIMIT_CPU, &limit) == 0;
}

// The resident size from /proc/self/statm (its second field, in pages); nothing when the record cannot
// be read whole.
std::optional<std::uint64_t> residentBytes() {
  const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (statm < 0) return std::nullopt;
  char record[256];
  const auto got = ::read(statm, record, sizeof record);
  ::close(statm);
  if (got <= 0 || static_cast<std::size_t>(got) == sizeof record) return std::nullopt;
  const std::string_view text(record, static_cast<std::size_t>(got));
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::uint64_t pages = 0;
  const auto* start = text.data() + space + 1;
  const auto* end = text.data() + text.size();
  const auto [after, error] = std::from_chars(start, end, pages);
  if (error != std::errc() || after == start || after == end || (*after != ' ' && *after != '\n')) return std::nullopt;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

void checkResources(std::uint64_t residentLimit) {
  if (platform::parentProcessGone(guardedParentProcess)) endForResourceFailure("parent-exited", kOwnedWorkerStatusTemporaryFailure);
  const auto resident = residentBytes();
  if (!resident) endForResourceFailure("resident-memory-observation-failed", kOwnedWorkerStatusTemporaryFailure);
  if (*resident > residentLimit) endForResourceFailure("resident-memory-limit-exceeded", kOwnedWorkerStatusTemporaryFailure);
}

boost::asio::awaitable<void> checkEveryInterval(foundation::Clock& clock, std::uint64_t residentLimit) {
  // Fixed rate: the deadlines do not drift by the time a check takes.
  for (auto deadline = clock.now() + OwnedWorkerResourceGuard::kCheckInterval;;
       deadline += OwnedWorkerResourceGuard::kCheckInterval) {
    co_await clock.sleepUntil(deadline);
    checkResources(residentLimit);
  }
}

}  // namespace

OwnedWorkerResourceGuard::OwnedWorkerResourceGuard(foundation::Clock& clock, const OwnedWorkerResourceLimits& limits) {
  // Already orphaned, or named a parent wrongly: none the worker can belong to.
  const auto parent = platform::expectedParentProcess();
  if (!parent || platform::parentProcessGone(*parent)) endForResourceFailure("parent-exited", kOwnedWorkerStatusTemporaryFailure);
  guardedParentProcess = *parent;
  watchParentDeath();
  if (!program_runtime::forbidCoreFiles() || !limitCpuTime(limits.cpuTime)) {
    endForResourceFailure("resource-limit-install-failed", kOwnedWorkerStatusSoftwareError);
  }
  // Also catches a parent that died before the kernel was asked to tell us.
  checkResources(limits.residentBytes);
  foundation::spawnTask(checks_, checkEveryInterval(clock, limits.residentBytes), "owned worker resource checks");
  thread_ = std::thread([this] { checks_.run(); });
}

OwnedWorkerResourceGuard::~OwnedWorkerResourceGuard() {
  checks_.stop();
  thread_.join();
}

}  // namespace workers
