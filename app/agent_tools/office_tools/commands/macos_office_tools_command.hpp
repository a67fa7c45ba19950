#pragma once
// Runs one system tool for the office tools installer: no shell and no search of PATH, exactly PATH and
// HOME in its environment, standard input from the null device, standard output and error into one log
// file of the given directory. Waits for its end while staying responsive to cancellation (the tool is
// then sent SIGKILL), and turns a non-zero status into a `command` failure that carries the start of the
// tool's own output. The log is removed once the tool has ended; after an earlier failure it stays for
// the installer, which removes its staging directory.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class MacOSOfficeToolsCommand : public foundation::Actor {
 public:
  static constexpr std::chrono::milliseconds kExitPollInterval{50};
  static constexpr std::size_t kDiagnosticLimit = 16384;
  static constexpr const char* kSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";

  MacOSOfficeToolsCommand(const boost::asio::any_io_executor& executor, foundation::Clock& clock);

  // `executable` exactly as given, `arguments` in order, the log in `logDirectory` (which must exist)
  // as "command-<UUID>.log". Fails with `filesystem` ("createCommandLog", "cancelCommand"), `command`,
  // `cancelled`, `cleanup`, or the platform's error (the launch, the log's read-back) with its text.
  boost::asio::awaitable<std::expected<void, OfficeToolsStepError>> run(std::string executable,
                                                                        std::vector<std::string> arguments,
                                                                        std::filesystem::path logDirectory);

 private:
  foundation::Clock& clock_;
};

}  // namespace wayfern
