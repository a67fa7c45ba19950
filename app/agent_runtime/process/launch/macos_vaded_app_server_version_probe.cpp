#include "app/agent_runtime/process/launch/macos_vaded_app_server_version_probe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "foundation/text/utf8.hpp"

extern char** environ;

namespace wayfern {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> processEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

void makeNonBlocking(int descriptor) {
  if (descriptor < 0) return;
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

// Reads what the pipe holds now, up to `limit` bytes; stops at its end, or when nothing more is
// there (a grandchild may keep the write end open after the child has exited).
std::string readAvailable(int descriptor, std::size_t limit) {
  std::string bytes;
  std::array<char, 4'096> buffer{};
  while (descriptor >= 0 && bytes.size() < limit) {
    const std::size_t wanted = std::min(buffer.size(), limit - bytes.size());
    const ssize_t count = ::read(descriptor, buffer.data(), wanted);
    if (count > 0) {
      bytes.append(buffer.data(), static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return bytes;
}

void discardAvailable(int descriptor) {
  std::array<char, 4'096> buffer{};
  while (descriptor >= 0) {
    const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
    if (count > 0) continue;
    if (count < 0 && errno == EINTR) continue;
    break;
  }
}

bool isLineSpace(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\v' ||
         character == '\f';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isLineSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isLineSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

MacOSVadedAppServerVersionProbe::MacOSVadedAppServerVersionProbe()
    : MacOSVadedAppServerVersionProbe(processEnvironment()) {}

MacOSVadedAppServerVersionProbe::MacOSVadedAppServerVersionProbe(std::vector<std::string> environment)
    : environment_(std::move(environment)) {}

std::optional<platform::ChildTermination> MacOSVadedAppServerVersionProbe::waitForExit(
    platform::ChildProcess& child, std::chrono::milliseconds timeout, const std::stop_token& cancellation) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    const auto remaining =
        std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                 std::chrono::milliseconds{0});
    const auto step = cancellation.stop_requested() ? std::chrono::milliseconds{0} : std::min(remaining, kPollingInterval);
    auto termination = child.waitForExit(step);
    discardAvailable(child.standardError());
    // A failed wait leaves the child's state unknown: it counts as still running.
    if (!termination) return std::nullopt;
    if (*termination) return *termination;
    if (step == std::chrono::milliseconds{0} || Clock::now() >= deadline) return std::nullopt;
  }
}

std::expected<std::string, VadedAppServerFailure> MacOSVadedAppServerVersionProbe::probe(
    const platform::ExecutableFile& executable, std::int32_t timeoutMilliseconds, std::stop_token cancellation) const {
  auto spawned = platform::ChildProcess::spawn(executable, {"--version"}, environment_);
  if (!spawned) return std::unexpected(VadedAppServerFailure::versionProbeLaunchFailed(spawned.error().describe()));
  platform::ChildProcess& child = *spawned;
  // The probe's child has nothing to read: it sees the end of its input at once.
  child.closeStandardInput();
  makeNonBlocking(child.standardError());

  const std::chrono::milliseconds timeout{std::max<std::int32_t>(timeoutMilliseconds, 0)};
  if (const auto termination = waitForExit(child, timeout, cancellation)) {
    if (cancellation.stop_requested()) return std::unexpected(VadedAppServerFailure::operationCancelled());
    if (termination->kind != platform::ChildTermination::Kind::exited || termination->status != 0) {
      return std::unexpected(VadedAppServerFailure::versionProbeExited(termination->status));
    }
    makeNonBlocking(child.standardOutput());
    const std::string answer = readAvailable(child.standardOutput(), kLargestAnswerByteCount + 1);
    if (answer.size() > kLargestAnswerByteCount || !foundation::text::isValidUTF8(answer)) {
      return std::unexpected(VadedAppServerFailure::versionMismatch(std::string(kRuntimeVersion), "unreadable"));
    }
    const std::string_view text = trimmed(answer);
    if (text != kExpectedAnswer) {
      return std::unexpected(VadedAppServerFailure::versionMismatch(std::string(kExpectedAnswer), std::string(text)));
    }
    return std::string(kRuntimeVersion);
  }

  (void)child.sendSignal(SIGTERM);
  bool exited = waitForExit(child, timeout, cancellation).has_value();
  if (!exited) {
    // Delivered, or "no such process": either way the child is waited for once more.
    if (child.sendSignal(SIGKILL)) exited = waitForExit(child, timeout, cancellation).has_value();
  }
  if (cancellation.stop_requested()) return std::unexpected(VadedAppServerFailure::operationCancelled());
  return std::unexpected(VadedAppServerFailure::versionProbeTimedOut(child.processID(), exited));
}

}  // namespace wayfern
