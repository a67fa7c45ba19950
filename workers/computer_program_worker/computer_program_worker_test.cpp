// The worker process over real pipes: handshake, framing limits, exit statuses and the CPU limit.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"

#include "libs/program_runtime/wire/computer_program_wire.hpp"
#include "workers/computer_program_worker/testing/computer_program_worker_peer.hpp"

namespace workers {
namespace {

using platform::ChildTermination;
using testing::ComputerProgramWorkerPeer;
using testing::kExitedNormally;
using testing::kExitedWithFailure;
using testing::kExitedWithSendFailure;
using testing::textOf;


std::string header(std::uint32_t length) {
  const auto bytes = foundation::encodeFrameLength(length, foundation::FrameByteOrder::bigEndian);
  return std::string(bytes.data(), bytes.size());
}

std::string frameOf(std::string_view body) { return *program_runtime::ComputerProgramWire::frameOfBody(body); }

TEST(ComputerProgramWorker, SaysReadyFirstAndEndsCleanlyAtTheEndOfItsInput) {
  ComputerProgramWorkerPeer worker;
  ASSERT_TRUE(worker.readReady());
  EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
  EXPECT_EQ(worker.readFrameBytes(std::chrono::milliseconds(100)), "");
}

TEST(ComputerProgramWorker, RunsACellAndReportsItsOutputAndCompletion) {
  ComputerProgramWorkerPeer worker;
  ASSERT_TRUE(worker.readReady());
  ASSERT_TRUE(worker.execute("c1", "emit('hi')"));
  EXPECT_EQ(worker.readFrameBytes(), frameOf(R"({"cell":"c1","kind":"output","text":"hi"})"));
  EXPECT_EQ(worker.readFrameBytes(), frameOf(R"({"cell":"c1","kind":"complete","resetRequired":false,"success":true})"));
  ASSERT_TRUE(worker.execute("c2", "throw new Error('boom')"));
  EXPECT_EQ(textOf(*worker.readFrame(), "kind"), "complete");
  EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
  // Standard error is never written, not even for a failed cell.
  EXPECT_EQ(foundation::testing::PipeReader(worker.process().standardError()).readToEnd(), "");
}

// Input that breaks the framing ends the worker with status 1, whatever it was doing.
TEST(ComputerProgramWorker, EndsWithStatusOneOnBrokenFrames) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"header cut after two bytes", std::string("\0\0", 2)},
      {"length 0", header(0)},
      {"length above 16 MiB", header(16'777'217)},
      {"body cut short", header(10) + "{}"},
      {"body not JSON", frameOf("{nope")},
      {"top level not an object", frameOf("[1]")},
      {"unknown kind", frameOf(R"({"kind":"ping"})")},
      {"kind not a text", frameOf(R"({"kind":7})")},
      {"execute without code", frameOf(R"({"kind":"execute","cell":"c1"})")},
      {"code not a text", frameOf(R"({"kind":"execute","cell":"c1","code":5})")},
      {"result without an open request", frameOf(R"({"kind":"result","cell":"c1","id":1})")},
  };
  for (const auto& brokenInput : cases) {
    SCOPED_TRACE(brokenInput.name);
    ComputerProgramWorkerPeer worker;
    ASSERT_TRUE(worker.readReady());
    ASSERT_TRUE(worker.sendBytes(brokenInput.bytes));
    EXPECT_EQ(worker.closeAndWait(), kExitedWithFailure);
  }
}

TEST(ComputerProgramWorker, AcceptsAFrameOfExactlySixteenMebibytes) {
  ComputerProgramWorkerPeer worker;
  ASSERT_TRUE(worker.readReady());
  const std::string prefix = R"frame({"kind":"execute","cell":"big","code":"emit(1)","padding":")frame";
  const std::string suffix = "\"}";
  const std::string body = prefix + std::string(16'777'216 - prefix.size() - suffix.size(), 'x') + suffix;
  ASSERT_EQ(body.size(), 16'777'216u);
  ASSERT_TRUE(worker.sendBytes(frameOf(body)));
  EXPECT_EQ(worker.readFrameBytes(), frameOf(R"({"cell":"big","kind":"output","text":"1"})"));
  EXPECT_EQ(textOf(*worker.readFrame(), "kind"), "complete");
  EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
}

// A text with a lone surrogate has no UTF-8 form: the frame carrying it cannot be written, and the
// worker ends with status 2 instead of sending it cut short.
TEST(ComputerProgramWorker, EndsWithStatusTwoWhenAFrameHoldsALoneSurrogate) {
  ComputerProgramWorkerPeer worker;
  ASSERT_TRUE(worker.readReady());
  ASSERT_TRUE(worker.execute("c1", "emit('before\\uD800after')"));
  EXPECT_EQ(worker.closeAndWait(), kExitedWithSendFailure);
}

TEST(ComputerProgramWorker, AnExceptionInACellFailsTheCellAndKeepsTheSession) {
  ComputerProgramWorkerPeer worker;
  ASSERT_TRUE(worker.readReady());
  auto frames = worker.runCell("c1", "let y = 5; throw new Error('boom')");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], (foundation::JsonObject{{"kind", "complete"}, {"cell", "c1"}, {"success", false},
                                               {"resetRequired", false}, {"error", "Error: boom"}}));
  frames = worker.runCell("c2", "emit(String(y))");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(textOf(frames[0], "text"), "5");
  EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
}

TEST(ComputerProgramWorker, ClosesEveryDescriptorItInheritsButItsPipes) {
  foundation::testing::TemporaryDirectory folder;
  const auto inherited = folder.path() / "inherited";
  std::ofstream(inherited) << "left open by the parent";
  ComputerProgramWorkerPeer worker("/bin/sh", {"-c", "exec 7<\"$1\" 9<\"$1\"; exec \"$0\"",
                                               ComputerProgramWorkerPeer::workerPath(), inherited.string()});
  ASSERT_TRUE(worker.readReady());
  const auto descriptors = "/proc/" + std::to_string(worker.process().processID()) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(descriptors)) {
    EXPECT_NE(std::filesystem::read_symlink(entry.path()), inherited) << "descriptor " << entry.path().filename();
  }
  EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
}

// A hard CPU limit below what the next cell is allowed leaves no room for the allowance.
TEST(ComputerProgramWorker, EndsWithStatusOneWhenTheCellsCpuLimitCannotBeInstalled) {
  ComputerProgramWorkerPeer worker("/bin/sh", {"-c", "ulimit -t 5 || exit 9; exec \"$0\"", ComputerProgramWorkerPeer::workerPath()});
  ASSERT_TRUE(worker.readReady());
  ASSERT_TRUE(worker.execute("c1", "emit('never')"));
  EXPECT_EQ(worker.closeAndWait(), kExitedWithFailure);
}

TEST(ComputerProgramWorker, WritingToAClosedPipeEndsItByTheBrokenPipeSignal) {
  ComputerProgramWorkerPeer worker;
  ASSERT_TRUE(worker.readReady());
  worker.process().closeStandardOutput();
  ASSERT_TRUE(worker.execute("c1", "emit('nobody reads this')"));
  EXPECT_EQ(worker.waitForExit(), (ChildTermination{ChildTermination::Kind::signalled, SIGPIPE}));
}

TEST(ComputerProgramWorker, ACellThatSpinsPastItsCpuAllowanceEndsTheProcess) {
  ComputerProgramWorkerPeer worker;
  ASSERT_TRUE(worker.readReady());
  ASSERT_TRUE(worker.execute("spin", "for (;;) {}"));
  // Its allowance counts from the CPU time its start spent.
  EXPECT_EQ(worker.waitForExitWithinCpuTime(std::chrono::seconds(program_runtime::ComputerProgramWire::kCellCpuSeconds + 5)),
            (ChildTermination{ChildTermination::Kind::signalled, SIGXCPU}));
  ComputerProgramWorkerPeer fresh;
  ASSERT_TRUE(fresh.readReady());
  EXPECT_EQ(fresh.runCell("c1", "emit('fresh')").size(), 2u);
}

}  // namespace
}  // namespace workers
