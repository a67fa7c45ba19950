#pragma once
// For tests: a real git repository in a temporary directory, made and committed with the system's git
// over real pipes, and a way to run an awaitable to its end on an io_context.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace wayfern::testing {

// Runs git in `directory` with a private home and no system configuration; throws when it fails.
inline std::string runTestGit(const std::filesystem::path& directory, std::vector<std::string> arguments) {
  std::vector<std::string> commandLine{"-C", directory.string(), "-c", "user.name=Test", "-c",
                                       "user.email=test@example.test", "-c", "init.defaultBranch=main"};
  commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
  auto child = platform::ChildProcess::spawn(
      "/usr/bin/git", commandLine,
      {"PATH=/usr/bin:/bin", "HOME=" + directory.string(), "GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null"});
  if (!child) throw std::runtime_error("git did not start: " + child.error().describe());
  child->closeStandardInput();
  foundation::testing::PipeReader output(child->standardOutput());
  std::string text = output.readBytes(std::size_t{1} << 20);
  const auto ended = child->waitForExit(std::chrono::seconds(60));
  if (!ended || !*ended || (*ended)->status != 0) throw std::runtime_error("git " + arguments.front() + " failed");
  return text;
}

class GitTestRepository {
 public:
  GitTestRepository() : root_(directory_.path() / "repository") {
    std::filesystem::create_directories(root_);
    runTestGit(root_, {"init", "-q"});
  }

  const std::filesystem::path& root() const { return root_; }
  // The test directory's other places (a second repository, a folder outside any).
  const std::filesystem::path& base() const { return directory_.path(); }

  void write(const std::string& relative, const std::string& content) const {
    foundation::testing::writeTestFile(root_ / relative, content);
  }
  std::string read(const std::string& relative) const { return foundation::testing::readTestFile(root_ / relative); }
  bool exists(const std::string& relative) const { return std::filesystem::exists(root_ / relative); }
  void commitAll() const {
    runTestGit(root_, {"add", "-A"});
    runTestGit(root_, {"commit", "-q", "-m", "state"});
  }

 private:
  foundation::testing::TemporaryDirectory directory_;
  std::filesystem::path root_;
};

// Runs `operation` on `io` until it ends.
template <class T>
T runToEnd(boost::asio::io_context& io, boost::asio::awaitable<T> operation) {
  io.restart();  // an earlier run may have left it out of work, and so stopped
  auto result = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
  return foundation::testing::waitOnIoContext(io, std::move(result), std::chrono::seconds(120), "the git operation");
}

}  // namespace wayfern::testing
