#include "app/agent_runtime/process/home/proc_process_table.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "app/agent_runtime/process/testing/runtime_home_test_support.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using testing::RunningStandIn;

std::optional<ProcessTableEntry> entryOf(const std::vector<ProcessTableEntry>& entries, pid_t process) {
  const auto found = std::ranges::find(entries, process, &ProcessTableEntry::processIdentifier);
  if (found == entries.end()) return std::nullopt;
  return *found;
}

std::string statusText(char state, uid_t effectiveUser) {
  return "Name:\tsomething\nState:\t" + std::string(1, state) + " (state)\nTgid:\t1\nUid:\t4242\t" +
         std::to_string(effectiveUser) + "\t4242\t4242\nGid:\t0\t0\t0\t0\n";
}

TEST(ProcProcessTable, ListsThisProcessUnderItsEffectiveUserOnly) {
  const ProcProcessTable proc;
  const auto mine = proc.processesOfUser(::geteuid());
  ASSERT_TRUE(mine);
  const auto self = entryOf(*mine, ::getpid());
  ASSERT_TRUE(self);
  EXPECT_FALSE(self->zombie);
  // The kernel keeps the first 15 bytes of the program's file name.
  EXPECT_EQ(self->shortName, fs::read_symlink("/proc/self/exe").filename().string().substr(0, 15));

  const auto someoneElses = proc.processesOfUser(::geteuid() + 12345);
  ASSERT_TRUE(someoneElses);
  EXPECT_FALSE(entryOf(*someoneElses, ::getpid()));
}

TEST(ProcProcessTable, ReadsAStandInsNameAndExactEnvironment) {
  const ProcProcessTable proc;
  RunningStandIn standIn({"VADED_HOME=/some/home", "LANG=C.UTF-8"});
  const auto entries = proc.processesOfUser(::geteuid());
  ASSERT_TRUE(entries);
  const auto entry = entryOf(*entries, standIn.processID());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->shortName, "vaded-app-serve");
  EXPECT_EQ(proc.environmentBlock(standIn.processID()),
            std::string("VADED_HOME=/some/home\0LANG=C.UTF-8\0", 35));

  // A running program may have an empty environment; that is not a vanished process.
  RunningStandIn bare({});
  EXPECT_EQ(proc.environmentBlock(bare.processID()), std::string());

  const pid_t ended = standIn.processID();
  standIn.stop();
  EXPECT_EQ(proc.environmentBlock(ended), std::unexpected(EnvironmentBlockUnavailable::processGone));
}

TEST(ProcProcessTable, ReportsAZombieAsSuchAndItsEnvironmentAsGone) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  // Wait for the exit without reaping: the child stays a zombie.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);

  const ProcProcessTable proc;
  const auto entries = proc.processesOfUser(::geteuid());
  const auto environment = proc.environmentBlock(child);
  ::waitpid(child, nullptr, 0);

  ASSERT_TRUE(entries);
  const auto entry = entryOf(*entries, child);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->zombie);
  EXPECT_EQ(environment, std::unexpected(EnvironmentBlockUnavailable::processGone));
}

TEST(ProcProcessTable, ReadsALaidOutProcTree) {
  const TemporaryDirectory root;
  const uid_t me = ::geteuid();
  writeTestFile(root.path() / "7" / "status", statusText('S', me));
  writeTestFile(root.path() / "7" / "comm", "vaded-app-serve\n");
  writeTestFile(root.path() / "7" / "environ", std::string("A=1\0", 4));
  writeTestFile(root.path() / "8" / "status", statusText('Z', me));
  writeTestFile(root.path() / "8" / "comm", "\n");
  writeTestFile(root.path() / "9" / "status", statusText('S', me + 1));  // another user's
  writeTestFile(root.path() / "9" / "comm", "vaded-app-serve\n");
  writeTestFile(root.path() / "10" / "status", statusText('R', me));  // ended before its name was read
  writeTestFile(root.path() / "self" / "status", statusText('S', me));
  writeTestFile(root.path() / "meminfo", "MemTotal: 1 kB\n");
  writeTestFile(root.path() / "11" / "comm", "vaded-app-serve\n");  // ended before its status was read

  const ProcProcessTable proc(root.path());
  auto entries = proc.processesOfUser(me);
  ASSERT_TRUE(entries);
  std::ranges::sort(*entries, {}, &ProcessTableEntry::processIdentifier);
  EXPECT_EQ(*entries, (std::vector<ProcessTableEntry>{{7, false, "vaded-app-serve"}, {8, true, ""}}));
  EXPECT_EQ(proc.environmentBlock(7), std::string("A=1\0", 4));
  EXPECT_EQ(proc.environmentBlock(11), std::unexpected(EnvironmentBlockUnavailable::processGone));
}

TEST(ProcProcessTable, FailsOnAListItCannotReadOrUnderstand) {
  const TemporaryDirectory root;
  EXPECT_EQ(ProcProcessTable(root.path() / "missing").processesOfUser(::geteuid()),
            std::unexpected(ProcessListFailure{ENOENT}));

  writeTestFile(root.path() / "12" / "status", "Name:\tx\nState:\tS (sleeping)\n");
  writeTestFile(root.path() / "12" / "comm", "x\n");
  EXPECT_EQ(ProcProcessTable(root.path()).processesOfUser(::geteuid()), std::unexpected(ProcessListFailure{EIO}));
}

}  // namespace
}  // namespace wayfern
