#pragma once
// Runs the system's git for the conversation's git features. The program is opened without following a
// link and trusted only as a regular, executable file owned by root that neither its group nor others
// may write; the child runs through that open descriptor, so the file checked is the file run. Every
// run gets the same leading options and a closed environment, so no user or system configuration,
// hook, pager, prompt, external diff or file-system monitor takes part; it reads nothing (its input is
// a closed pipe), its output comes back over pipes bounded in size, and it is stopped after 15 seconds
// on the continuous clock. The exit status is the caller's to judge. The checks, the files and the start
// happen on the blocking executor, never on the caller's thread.
//
// Only finding a repository reads one (`run`). Everything that reads or writes files (`runOnFiles`)
// runs on an empty repository of our own, so the configuration of the repository around the files
// (and the filter, diff and fsmonitor programs it may name) never takes part, and files are read and
// written byte for byte whatever their attributes say.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "foundation/concurrency/clock.hpp"
#include "foundation/text/case_name.hpp"

namespace foundation {
class BlockingExecutor;
}

namespace wayfern {

FOUNDATION_NAMED_ENUM(MacOSConversationGitProcessFailureKind, launch, fileIO, helperUnavailable, helperIntegrity,
                      timedOut, cancelled, outputLimit)

struct MacOSConversationGitProcessFailure {
  MacOSConversationGitProcessFailureKind kind;
  int code = 0;  // launch: the error number of the failed start; fileIO: of the failed file operation

  std::string describe() const;
  friend bool operator==(const MacOSConversationGitProcessFailure&, const MacOSConversationGitProcessFailure&) = default;
};

class MacOSConversationGitProcess {
 public:
  struct Output {
    std::int32_t status = 0;  // the exit code; 128 + the signal's number for a child a signal ended
    std::string stdoutBytes;
    std::string stderrText;  // UTF-8, invalid sequences replaced by U+FFFD
  };
  using Failure = MacOSConversationGitProcessFailure;

  static constexpr std::string_view systemGitPath = "/usr/bin/git";
  static constexpr std::chrono::seconds runTimeLimit{15};
  static constexpr std::chrono::seconds terminationGrace{1};
  static constexpr std::size_t largestOutputByteCount = 33'554'432;

  // `program` is the system's git in the application; tests point it at copies they made.
  MacOSConversationGitProcess(foundation::Clock& clock, foundation::BlockingExecutor& blocking,
                              std::filesystem::path program = std::filesystem::path(systemGitPath));

  // Runs git with `arguments` in `cwd` (given as "-C"), with `directory` as its home folder. A non-zero
  // status is returned, not failed. A caller cancelled before the start gets `cancelled` and nothing
  // runs; cancelled while git runs, git is stopped and the run fails with `cancelled`.
  boost::asio::awaitable<std::expected<Output, Failure>> run(std::vector<std::string> arguments,
                                                             std::filesystem::path cwd,
                                                             std::filesystem::path directory);
  // As `run`, in `workTree`, taken as the work tree of the empty repository `isolatedRepositoryName` that
  // each such run finds whole in `directory` or makes there (ConversationGitIsolatedRepository): no
  // repository around the files is looked for or read, and that repository's attribute file switches
  // off every conversion of content (filters, ident, end-of-line and encoding). A failure to make it is
  // `fileIO`.
  boost::asio::awaitable<std::expected<Output, Failure>> runOnFiles(std::vector<std::string> arguments,
                                                                    std::filesystem::path workTree,
                                                                    std::filesystem::path directory);

  static constexpr std::string_view isolatedRepositoryName = "isolated-repository";

  // Options that go before every command, in order.
  static const std::vector<std::string>& leadingArguments();
  // The child's whole environment; `home` is its HOME.
  static std::vector<std::string> environment(const std::filesystem::path& home);

 private:
  // Verifies the program, makes `isolatedRepository` when given, and runs the child.
  boost::asio::awaitable<std::expected<Output, Failure>> runChild(
      std::vector<std::string> arguments, std::filesystem::path cwd, std::vector<std::string> environment,
      std::optional<std::filesystem::path> isolatedRepository);

  foundation::Clock& clock_;
  foundation::BlockingExecutor& blocking_;
  std::filesystem::path program_;
};

}  // namespace wayfern
