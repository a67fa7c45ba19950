#include "platform/browser_installation/process_table.hpp"

#include <dirent.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/text/utf8.hpp"

namespace platform {
namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";
// A /proc/<pid>/stat line is a few hundred bytes; the command name is at most 64.
constexpr std::size_t kStatMaximumBytes = 4096;

std::string processDirectory(std::int32_t processID) { return "/proc/" + std::to_string(processID); }

std::optional<std::int32_t> processIDOfName(std::string_view name) {
  std::int32_t value = 0;
  const auto parsed = std::from_chars(name.data(), name.data() + name.size(), value);
  if (parsed.ec != std::errc{} || parsed.ptr != name.data() + name.size() || value <= 0) return std::nullopt;
  return value;
}

int readErrno(const foundation::FileReadFailure& failure) {
  if (failure.kind == foundation::FileReadFailure::Kind::notFound) return ESRCH;
  return failure.errorNumber == 0 ? EIO : failure.errorNumber;
}

// The fields after the command name, which sits in parentheses and may itself hold blanks and ")".
std::expected<ProcessParentage, int> parseStat(std::int32_t processID, std::string_view status) {
  const auto nameEnd = status.rfind(')');
  if (nameEnd == std::string_view::npos) return std::unexpected(EINVAL);
  std::string_view rest = status.substr(nameEnd + 1);
  // " S 1234 ...": the state, then the parent.
  const auto stateBegin = rest.find_first_not_of(' ');
  if (stateBegin == std::string_view::npos) return std::unexpected(EINVAL);
  const auto parentBegin = rest.find_first_not_of(' ', rest.find(' ', stateBegin));
  if (parentBegin == std::string_view::npos) return std::unexpected(EINVAL);
  const auto parentEnd = std::min(rest.find(' ', parentBegin), rest.size());
  std::int32_t parent = 0;
  const auto parsed = std::from_chars(rest.data() + parentBegin, rest.data() + parentEnd, parent);
  if (parsed.ec != std::errc{} || parsed.ptr != rest.data() + parentEnd || parent < 0) return std::unexpected(EINVAL);
  return ProcessParentage{processID, parent};
}

class ProcfsProcessTable final : public ProcessTable {
 public:
  std::expected<std::vector<std::int32_t>, int> processIDs() override {
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir("/proc"), closedir);
    if (!directory) return std::unexpected(errno);
    std::vector<std::int32_t> ids;
    errno = 0;
    while (const dirent* entry = readdir(directory.get())) {
      if (const auto id = processIDOfName(entry->d_name)) {
        if (ids.size() == kProcessTableMaximumProcesses) return std::unexpected(E2BIG);
        ids.push_back(*id);
      }
    }
    if (errno != 0) return std::unexpected(errno);
    return ids;
  }

  std::expected<std::string, int> executablePath(std::int32_t processID) override {
    std::error_code error;
    auto target = std::filesystem::read_symlink(processDirectory(processID) + "/exe", error).string();
    if (error) return std::unexpected(error.value());
    if (target.ends_with(kDeletedSuffix)) target.resize(target.size() - kDeletedSuffix.size());
    return target;
  }

  std::expected<std::vector<std::string>, ProcessArgumentsFailure> arguments(std::int32_t processID) override {
    const auto area =
        foundation::readRegularFile(processDirectory(processID) + "/cmdline", kProcessArgumentsMaximumBytes);
    if (!area)
      return std::unexpected(
          ProcessArgumentsFailure{ProcessArgumentsFailure::Kind::unreadable, readErrno(area.error())});
    return splitProcessArguments(area->bytes);
  }

  std::expected<ProcessParentage, int> parentage(std::int32_t processID) override {
    if (processID <= 0) return std::unexpected(ESRCH);
    const auto status = foundation::readRegularFile(processDirectory(processID) + "/stat", kStatMaximumBytes);
    if (!status) return std::unexpected(readErrno(status.error()));
    return parseStat(processID, status->bytes);
  }
};

}  // namespace

ProcessTable& systemProcessTable() {
  static ProcfsProcessTable table;
  return table;
}

std::expected<std::vector<std::string>, ProcessArgumentsFailure> splitProcessArguments(std::string_view area) {
  const ProcessArgumentsFailure malformed{ProcessArgumentsFailure::Kind::malformed, EINVAL};
  // A process that rewrote its area may leave no final NUL; a kernel thread or a zombie has none at all.
  if (area.empty() || area.back() != '\0') return std::unexpected(malformed);
  std::vector<std::string> arguments;
  for (std::size_t begin = 0; begin < area.size();) {
    const auto end = area.find('\0', begin);
    if (arguments.size() == kProcessArgumentsMaximumCount) return std::unexpected(malformed);
    arguments.push_back(foundation::text::replacingInvalidUTF8(area.substr(begin, end - begin)));
    begin = end + 1;
  }
  return arguments;
}

}  // namespace platform
