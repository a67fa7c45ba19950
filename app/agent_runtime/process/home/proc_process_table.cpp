#include "app/agent_runtime/process/home/proc_process_table.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;

// Status and comm files are a few kilobytes at most.
constexpr std::size_t kStatusFileLimit = 64 * 1024;
constexpr std::size_t kCommFileLimit = 256;

// The file's bytes, or the error number of what failed (EFBIG for a file over `limit`).
std::expected<std::string, int> readProcFile(const fs::path& path, std::size_t limit) {
  auto contents = foundation::readRegularFile(path, limit);
  if (!contents) return std::unexpected(contents.error().errorNumber);
  return std::move(contents->bytes);
}

template <typename Number>
std::optional<Number> parseDecimal(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

struct ProcessStatus {
  uid_t effectiveUser;
  char state;
};

// The value of the "<name>:" line, without the separating white space.
std::optional<std::string_view> statusField(std::string_view status, std::string_view name) {
  std::size_t lineStart = 0;
  while (lineStart < status.size()) {
    std::size_t lineEnd = status.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = status.size();
    const std::string_view line = status.substr(lineStart, lineEnd - lineStart);
    if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
      std::string_view value = line.substr(name.size() + 1);
      while (!value.empty() && (value.front() == '\t' || value.front() == ' ')) value.remove_prefix(1);
      return value;
    }
    lineStart = lineEnd + 1;
  }
  return std::nullopt;
}

// "State:\tS (sleeping)" and "Uid:\t<real>\t<effective>\t<saved>\t<file system>".
std::optional<ProcessStatus> parseStatus(std::string_view status) {
  const auto state = statusField(status, "State");
  const auto users = statusField(status, "Uid");
  if (!state || state->empty() || !users) return std::nullopt;
  const std::size_t realEnd = users->find_first_of("\t ");
  if (realEnd == std::string_view::npos) return std::nullopt;
  std::string_view rest = users->substr(realEnd);
  while (!rest.empty() && (rest.front() == '\t' || rest.front() == ' ')) rest.remove_prefix(1);
  const auto effective = parseDecimal<uid_t>(rest.substr(0, rest.find_first_of("\t ")));
  if (!effective) return std::nullopt;
  return ProcessStatus{*effective, state->front()};
}

bool isGoneError(int error) { return error == ENOENT || error == ESRCH; }

}  // namespace

ProcProcessTable::ProcProcessTable(fs::path procRoot) : procRoot_(std::move(procRoot)) {}

std::expected<std::vector<ProcessTableEntry>, ProcessListFailure> ProcProcessTable::processesOfUser(
    uid_t effectiveUser) const {
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(procRoot_.c_str()), ::closedir);
  if (!directory) return std::unexpected(ProcessListFailure{errno});

  std::vector<pid_t> processes;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(ProcessListFailure{errno});
      break;
    }
    if (const auto process = parseDecimal<pid_t>(entry->d_name); process && *process > 0) {
      processes.push_back(*process);
    }
  }

  std::vector<ProcessTableEntry> entries;
  for (const pid_t process : processes) {
    const fs::path processDirectory = procRoot_ / std::to_string(process);
    // A process that ended since the listing, or whose status this user may not read, is not one of
    // this user's running processes.
    const auto statusText = readProcFile(processDirectory / "status", kStatusFileLimit);
    if (!statusText) continue;
    const auto status = parseStatus(*statusText);
    if (!status) return std::unexpected(ProcessListFailure{EIO});
    if (status->effectiveUser != effectiveUser) continue;
    auto name = readProcFile(processDirectory / "comm", kCommFileLimit);
    if (!name) continue;
    if (name->ends_with('\n')) name->pop_back();
    entries.push_back({process, status->state == 'Z', std::move(*name)});
  }
  return entries;
}

std::expected<std::string, EnvironmentBlockUnavailable> ProcProcessTable::environmentBlock(pid_t process) const {
  const long argumentLimit = ::sysconf(_SC_ARG_MAX);
  if (argumentLimit < 1) return std::unexpected(EnvironmentBlockUnavailable::unreadable);
  const fs::path processDirectory = procRoot_ / std::to_string(process);
  auto block = readProcFile(processDirectory / "environ", static_cast<std::size_t>(argumentLimit));
  if (!block) {
    return std::unexpected(isGoneError(block.error()) ? EnvironmentBlockUnavailable::processGone
                                                      : EnvironmentBlockUnavailable::unreadable);
  }
  if (block->empty()) {
    // An exiting process reads as empty too: only a live process has an empty environment.
    const auto statusText = readProcFile(processDirectory / "status", kStatusFileLimit);
    if (!statusText) {
      return std::unexpected(isGoneError(statusText.error()) ? EnvironmentBlockUnavailable::processGone
                                                             : EnvironmentBlockUnavailable::unreadable);
    }
    const auto status = parseStatus(*statusText);
    if (!status) return std::unexpected(EnvironmentBlockUnavailable::unreadable);
    if (status->state == 'Z' || status->state == 'X') return std::unexpected(EnvironmentBlockUnavailable::processGone);
  }
  return std::move(*block);
}

}  // namespace wayfern
