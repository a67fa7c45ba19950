#pragma once
// The text of a session's log files (one per program it started, `<name>.log` in its directory), for a
// failure message.
#include <filesystem>
#include <sstream>
#include <string>

#include "foundation/files/bounded_file_read.hpp"

namespace platform::testing {

inline std::string sessionLogs(const std::filesystem::path& directory) {
  // Enough of a log to say why a program did not start.
  constexpr std::size_t kLogReadLimit = 1 << 20;
  std::ostringstream text;
  std::error_code unreadable;
  for (const auto& entry : std::filesystem::directory_iterator(directory, unreadable)) {
    if (entry.path().extension() != ".log") continue;
    const auto log = foundation::readRegularFile(entry.path(), kLogReadLimit);
    text << "--- " << entry.path().filename().string() << "\n"
         << (log ? log->bytes : "(unreadable: " + log.error().describe() + ")") << "\n";
  }
  return text.str();
}

}  // namespace platform::testing
