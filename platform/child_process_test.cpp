#include "platform/child_process.hpp"

#include <fcntl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "foundation/files/write_all.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "platform/child_reaper.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;
using ChildProcessFailureKind = ChildProcessFailure::Kind;

// Generous: only a broken child or a leaked pipe end makes a wait run into it.
constexpr auto exitDeadline = 10s;

std::string readToEnd(int descriptor) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
    if (count > 0) {
      bytes.append(chunk, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return bytes;
    }
  }
}

ChildProcess spawnOrFail(const ExecutableFile& executable, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {}) {
  auto child = ChildProcess::spawn(executable, arguments, environment);
  if (!child) throw std::runtime_error(child.error().describe());
  return std::move(*child);
}

// The termination, or nullopt while the child still runs at the deadline.
std::optional<ChildTermination> exitWithin(ChildProcess& child, std::chrono::milliseconds timeout) {
  auto termination = child.waitForExit(timeout);
  if (!termination) throw std::runtime_error(termination.error().describe());
  return *termination;
}

TEST(ChildProcess, GetsExactlyTheGivenArgumentsAndEnvironment) {
  using namespace std::string_literals;
  ChildProcess arguments = spawnOrFail("/bin/cat", {"/proc/self/cmdline"}, {"IGNORED=1"});
  EXPECT_EQ(readToEnd(arguments.standardOutput()), "/bin/cat\0/proc/self/cmdline\0"s);

  ChildProcess environment = spawnOrFail("/bin/cat", {"/proc/self/environ"}, {"A=1", "B=two words", "C="});
  EXPECT_EQ(readToEnd(environment.standardOutput()), "A=1\0B=two words\0C=\0"s);

  ChildProcess empty = spawnOrFail("/bin/cat", {"/proc/self/environ"});
  EXPECT_EQ(readToEnd(empty.standardOutput()), "");
}

TEST(ChildProcess, TalksThroughItsThreePipesAndReportsItsExit) {
  ChildProcess echo = spawnOrFail("/bin/cat", {});
  ASSERT_TRUE(foundation::writeAll(echo.standardInput(), "first line\nsecond"));
  echo.closeStandardInput();
  EXPECT_EQ(echo.standardInput(), -1);
  EXPECT_EQ(readToEnd(echo.standardOutput()), "first line\nsecond");
  EXPECT_EQ(exitWithin(echo, exitDeadline), ChildTermination(ChildTermination::Kind::exited, 0));

  ChildProcess failing = spawnOrFail("/bin/sh", {"-c", "echo complaint >&2; exit 7"});
  EXPECT_EQ(readToEnd(failing.standardError()), "complaint\n");
  EXPECT_EQ(exitWithin(failing, exitDeadline), ChildTermination(ChildTermination::Kind::exited, 7));
  // Reaped once; the answer stays.
  EXPECT_EQ(exitWithin(failing, 0ms), ChildTermination(ChildTermination::Kind::exited, 7));
}

TEST(ChildProcess, AStandardErrorOnTheNullDeviceNeverFillsUp) {
  // 1 MiB, far beyond a pipe's capacity: with an unread pipe the child would block for good.
  auto chatty = ChildProcess::spawn(ExecutableFile("/bin/sh"), {"-c", "head -c 1048576 /dev/zero >&2; echo through"},
                                    {"PATH=/usr/bin:/bin"}, ProcessGroup::inherited, StandardErrorTarget::nullDevice);
  ASSERT_TRUE(chatty.has_value()) << chatty.error().describe();
  EXPECT_EQ(chatty->standardError(), -1);
  EXPECT_EQ(readToEnd(chatty->standardOutput()), "through\n");
  EXPECT_EQ(exitWithin(*chatty, exitDeadline), ChildTermination(ChildTermination::Kind::exited, 0));
}

TEST(ChildProcess, StandardStreamsOnTheCallersDescriptorsNeedNoReader) {
  foundation::testing::TemporaryDirectory directory;
  const auto log = directory.path() / "output.log";
  const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(output, 0);
  ASSERT_GE(input, 0);
  // 1 MiB into the file, in the order written, and end of file from the input.
  auto writer = ChildProcess::spawn(ExecutableFile("/bin/sh"),
                                    {"-c", "echo first; head -c 1048576 /dev/zero >&2; read line || echo end >&2"},
                                    {"PATH=/usr/bin:/bin"}, ChildStandardStreams{input, output, output});
  ::close(input);
  ::close(output);
  ASSERT_TRUE(writer.has_value()) << writer.error().describe();
  EXPECT_EQ(writer->standardInput(), -1);
  EXPECT_EQ(writer->standardOutput(), -1);
  EXPECT_EQ(exitWithin(*writer, exitDeadline), ChildTermination(ChildTermination::Kind::exited, 0));
  EXPECT_EQ(foundation::testing::readTestFile(log), "first\n" + std::string(1048576, '\0') + "end\n");
}

TEST(ChildProcess, SignalsGoToTheChildUntilItIsReaped) {
  ChildProcess child = spawnOrFail("/bin/cat", {});
  EXPECT_EQ(exitWithin(child, 0ms), std::optional<ChildTermination>());  // still waiting for input
  EXPECT_EQ(child.sendSignal(SIGTERM), SignalDelivery::delivered);
  EXPECT_EQ(exitWithin(child, exitDeadline), ChildTermination(ChildTermination::Kind::signalled, SIGTERM));
  // Its process id may already belong to someone else; the pidfd knows the child is gone.
  EXPECT_EQ(child.sendSignal(SIGKILL), SignalDelivery::noSuchProcess);
}

TEST(ChildProcess, StartsWithDefaultSignalHandlingWhateverThisProcessIgnores) {
  ignoreBrokenPipeSignal();
  ChildProcess child = spawnOrFail("/bin/cat", {"/proc/self/status"});
  const std::string status = readToEnd(child.standardOutput());
  EXPECT_THAT(status, testing::HasSubstr("SigBlk:\t0000000000000000\n"));
  const std::size_t ignored = status.find("SigIgn:\t");
  ASSERT_NE(ignored, std::string::npos);
  const unsigned long long ignoredMask = std::stoull(status.substr(ignored + 8, 16), nullptr, 16);
  EXPECT_EQ(ignoredMask & (1ULL << (SIGPIPE - 1)), 0U) << status.substr(ignored, 25);
}

TEST(ChildProcess, LeadsAProcessGroupOfItsOwnOnlyWhenAsked) {
  for (const auto group : {ProcessGroup::inherited, ProcessGroup::own}) {
    auto child = ChildProcess::spawn(ExecutableFile("/bin/cat"), {}, {}, group);
    ASSERT_TRUE(child.has_value()) << child.error().describe();
    const pid_t expected = group == ProcessGroup::own ? child->processID() : ::getpgrp();
    EXPECT_EQ(::getpgid(child->processID()), expected);
    child->closeStandardInput();
    EXPECT_EQ(exitWithin(*child, exitDeadline), ChildTermination(ChildTermination::Kind::exited, 0));
  }
}

TEST(ChildProcess, KeepsItsPipeEndsOutOfOtherChildren) {
  ChildProcess first = spawnOrFail("/bin/cat", {});
  // A second child holding the first one's input open would keep the first from ever seeing its end.
  ChildProcess second = spawnOrFail("/bin/cat", {});
  first.closeStandardInput();
  EXPECT_EQ(exitWithin(first, exitDeadline), ChildTermination(ChildTermination::Kind::exited, 0));
}

TEST(ChildProcess, ReportsWhyItCouldNotStart) {
  const auto missing = ChildProcess::spawn("/nonexistent/program", {}, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (ChildProcessFailure{ChildProcessFailureKind::spawnFailed, ENOENT}));
  EXPECT_EQ(missing.error().describe(), "cannot start a child process: No such file or directory (errno 2)");
}

TEST(ChildProcess, AnOpenedExecutableRunsAsItWasOpenedWhateverThePathNamesNow) {
  foundation::testing::TemporaryDirectory directory;
  const auto program = directory.path() / "program";
  std::filesystem::copy_file("/bin/echo", program);
  auto opened = std::make_shared<const foundation::UniqueDescriptor>(::open(program.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(opened->isOpen());
  // Another program takes the path after the open.
  std::filesystem::copy_file("/bin/false", directory.path() / "other");
  std::filesystem::rename(directory.path() / "other", program);

  ChildProcess checked = spawnOrFail(ExecutableFile(opened, program), {"checked"});
  EXPECT_EQ(readToEnd(checked.standardOutput()), "checked\n");
  EXPECT_EQ(exitWithin(checked, exitDeadline), ChildTermination(ChildTermination::Kind::exited, 0));
  ChildProcess byPath = spawnOrFail(program, {"checked"});
  EXPECT_EQ(exitWithin(byPath, exitDeadline), ChildTermination(ChildTermination::Kind::exited, 1));
}

TEST(ChildProcess, AScriptCannotRunThroughADescriptorClosedOnExec) {
  // Its interpreter would open the script again through the descriptor, which the exec closes.
  foundation::testing::TemporaryDirectory directory;
  const auto script = directory.path() / "script";
  foundation::testing::writeTestFile(script, "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  auto opened = std::make_shared<const foundation::UniqueDescriptor>(::open(script.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(ChildProcess::spawn(ExecutableFile(opened, script), {}, {}).error(),
            (ChildProcessFailure{ChildProcessFailureKind::spawnFailed, ENOENT}));
}

TEST(ChildProcess, ALaterChildInheritsNoDescriptorOfAnEarlierOne) {
  auto executable = std::make_shared<const foundation::UniqueDescriptor>(::open("/bin/cat", O_RDONLY | O_CLOEXEC));
  ChildProcess first = spawnOrFail(ExecutableFile(executable, "/bin/cat"), {});
  ChildProcess second = spawnOrFail("/bin/cat", {});
  // Once it echoes, the loader's own descriptors are closed again.
  ASSERT_TRUE(foundation::writeAll(second.standardInput(), "started\n"));
  char echoed[8];
  ASSERT_EQ(::read(second.standardOutput(), echoed, sizeof echoed), 8);
  std::set<int> inherited;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(second.processID()) + "/fd")) {
    inherited.insert(std::stoi(entry.path().filename().string()));
  }
  ASSERT_TRUE(inherited.contains(0) && inherited.contains(1) && inherited.contains(2));
  for (const int ours : {first.pidDescriptor(), first.standardInput(), first.standardOutput(), first.standardError(),
                         second.pidDescriptor(), executable->get()}) {
    EXPECT_FALSE(inherited.contains(ours)) << "descriptor " << ours;
  }
}

TEST(ChildProcess, DestroyingARunningChildKillsIt) {
  int processDescriptor = -1;
  {
    ChildProcess child = spawnOrFail("/bin/cat", {});
    processDescriptor = static_cast<int>(::syscall(SYS_pidfd_open, child.processID(), 0));
    ASSERT_GE(processDescriptor, 0);
  }
  // Reaped once it has ended: the process is gone for good.
  ASSERT_TRUE(ChildReaper::shared().waitUntilIdle(exitDeadline));
  EXPECT_EQ(::syscall(SYS_pidfd_send_signal, processDescriptor, 0, nullptr, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  ::close(processDescriptor);
}

TEST(BrokenPipeSignal, AWriteToAClosedPipeFailsInsteadOfEndingTheProcess) {
  ignoreBrokenPipeSignal();
  ignoreBrokenPipeSignal();
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  EXPECT_EQ(::write(ends[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(ends[1]);
}

}  // namespace
}  // namespace platform
