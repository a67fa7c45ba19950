// The worker host against the real worker program (and a few scripted misbehaving ones) over real pipes.
#include "app/computer_use/program_host/macos_computer_program_process.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/computer_use/program_host/computer_program_cell_output.hpp"
#include "app/computer_use/program_host/testing/computer_program_worker_package.hpp"
#include "foundation/concurrency/call_deadline.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using foundation::Json;
using foundation::JsonObject;
using testing::ComputerProgramWorkerPackage;
using Item = ComputerToolContentItem;
namespace Texts = ComputerProgramAnswerTexts;

std::vector<std::string> textsOf(const ComputerToolAnswer& answer) {
  std::vector<std::string> texts;
  for (const auto& item : answer.contentItems) texts.push_back(item.value());
  return texts;
}

// The failure object that ends every failure answer.
JsonObject failureObjectOf(const ComputerToolAnswer& answer) {
  if (answer.contentItems.empty()) return {};
  auto parsed = foundation::readJson(answer.contentItems.back().value());
  if (!parsed || parsed->ifObject() == nullptr) return {};
  return *parsed->ifObject();
}

// A text member of the failure object; "none" without it.
std::string failureMember(const ComputerToolAnswer& answer, std::string_view name) {
  const auto object = failureObjectOf(answer);
  const auto* member = foundation::findString(object, name);
  return member != nullptr ? *member : "none";
}

std::string errorOf(const ComputerToolAnswer& answer) { return failureMember(answer, "error"); }

// Gone, or a zombie nobody has reaped yet: it runs no more.
bool processEnded(pid_t process) {
  if (::kill(process, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string ignored;
  std::string state;
  stat >> ignored >> ignored >> state;
  return state == "Z";
}

class ComputerProgramHostTest : public ::testing::Test {
 protected:
  // A write to a worker that has gone fails with EPIPE, as in the application.
  static void SetUpTestSuite() { platform::ignoreBrokenPipeSignal(); }

  std::shared_ptr<MacOSComputerProgramProcess> hostFor(const ComputerProgramWorkerPackage& package,
                                                      std::chrono::milliseconds grace = 2'000ms) {
    return std::make_shared<MacOSComputerProgramProcess>(
        io_.get_executor(),
        MacOSComputerProgramProcessConfiguration{package.launch(), &clock_, rendering_, grace});
  }

  template <typename T>
  T wait(boost::asio::awaitable<T> operation, std::chrono::seconds limit = 60s) {
    return foundation::testing::waitOnIoContext(io_, foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation)),
                                                limit, "the worker host");
  }

  // Waited for past the cell's own deadline, so a late answer is the host's and is read.
  ComputerToolAnswer run(MacOSComputerProgramProcess& host, std::string code,
                         std::chrono::milliseconds timeout = 30'000ms) {
    return wait(host.execute(std::move(code), timeout, recordingHandler()),
                std::max(60s, std::chrono::ceil<std::chrono::seconds>(timeout) + 30s));
  }

  // Answers every request with `nativeValue`, success true, and remembers the requests.
  ComputerProgramNativeHandler recordingHandler() {
    return [this](ComputerProgramNativeRequest request) -> boost::asio::awaitable<ComputerProgramNativeReply> {
      requests_.push_back(request);
      ComputerProgramNativeReply reply;
      reply.value = nativeValue_;
      reply.success = nativeSuccess_;
      reply.isAction = nativeIsAction_;
      co_return reply;
    };
  }

  // Answers each request with the next of `scriptedReplies_`.
  ComputerProgramNativeHandler scriptedHandler() {
    return [this](ComputerProgramNativeRequest request) -> boost::asio::awaitable<ComputerProgramNativeReply> {
      requests_.push_back(request);
      ComputerProgramNativeReply reply = scriptedReplies_.front();
      scriptedReplies_.pop_front();
      co_return reply;
    };
  }

  boost::asio::io_context io_;
  // Keeps the context from stopping between the waits, which drive it step by step.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  foundation::SystemClock clock_;
  std::shared_ptr<const ComputerProgramNativeRouting> rendering_ = std::make_shared<UnavailableComputerProgramNativeRouter>();
  std::vector<ComputerProgramNativeRequest> requests_;
  std::deque<ComputerProgramNativeReply> scriptedReplies_;
  Json nativeValue_ = JsonObject{{"windows", foundation::JsonArray{}}};
  bool nativeSuccess_ = true;
  bool nativeIsAction_ = false;
};

TEST_F(ComputerProgramHostTest, StartsTheWorkerAndKeepsTopLevelVariablesAcrossCells) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  const auto first = run(*host, "let counter = 41; emit('started')");
  EXPECT_TRUE(first.success);
  EXPECT_EQ(textsOf(first), (std::vector<std::string>{std::string(Texts::kNewSessionNotice), "started",
                                                       Texts::receipt(true, 0, 0)}));
  EXPECT_TRUE(wait(host->workerRunning()));
  const auto second = run(*host, "counter += 1; emit(String(counter))");
  EXPECT_EQ(textsOf(second), (std::vector<std::string>{"42", Texts::receipt(true, 0, 0)}));
}

TEST_F(ComputerProgramHostTest, ServesNativeRequestsThroughTheHandlerAndCountsThemInTheReceipt) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  nativeValue_ = JsonObject{{"windows", foundation::JsonArray{JsonObject{{"windowId", 7}}}}};
  nativeIsAction_ = true;
  const auto answer =
      run(*host, "const listed = await computer.listWindows({emit: false}); emit(JSON.stringify(listed.windows))");
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].method, "listWindows");
  EXPECT_FALSE(requests_[0].emit);
  EXPECT_TRUE(answer.success);
  EXPECT_EQ(textsOf(answer), (std::vector<std::string>{std::string(Texts::kNewSessionNotice), R"([{"windowId":7}])",
                                                        Texts::receipt(true, 1, 1)}));
}

TEST_F(ComputerProgramHostTest, AnEmittedNativeResultGoesIntoTheAnswerAndAFailedOneAlways) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  const auto emitted = run(*host, "await computer.listWindows()");
  EXPECT_EQ(textsOf(emitted)[1], R"({"windows":[]})");
  nativeSuccess_ = false;
  nativeValue_ = JsonObject{{"error", "unavailable"}, {"decisionRequired", true}};
  const auto failed = run(*host, "try { await computer.listWindows({emit: false}) } catch (e) {}");
  EXPECT_EQ(textsOf(failed)[0], R"({"decisionRequired":true,"error":"unavailable"})");
}

// An observation of window 7 bound to the owner that started at `startSeconds`.
ComputerProgramNativeReply boundObservation(std::string_view value, std::string_view startSeconds, bool complete = true) {
  ComputerProgramNativeReply reply;
  reply.value = foundation::readJson(value).value();
  reply.success = true;
  reply.windowBinding = JsonObject{{"windowId", 7}, {"processId", 4242}, {"startSeconds", std::string(startSeconds)},
                                   {"startMicroseconds", "0"}};
  if (complete) reply.fullAXWindowID = 7;
  return reply;
}

// While a window's binding holds, an element keeps the number it was first given, in what the program
// sees and in the answer's texts; a restarted owner numbers afresh.
TEST_F(ComputerProgramHostTest, ObservedElementsKeepTheirNumbersWhileTheWindowsBindingHolds) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  const std::string query = R"({"windowId":7,"queries":[{"query":"x","matches":[{"id":"c"}]}]})";
  scriptedReplies_ = {boundObservation(R"({"windowId":7,"elements":[{"id":"a"},{"id":"b"}]})", "1"),
                      boundObservation(R"({"windowId":7,"elements":[{"id":"b"},{"id":"c"}]})", "1"),
                      boundObservation(query, "1", false),
                      boundObservation(R"({"windowId":7,"elements":[{"id":"c"},{"id":"a"}]})", "2")};
  // The query's own text, as the routing rendered it before numbering.
  scriptedReplies_[2].content = {Item::inputText(compactJSONText(foundation::readJson(query).value()))};
  const auto answer = wait(host->execute(R"(
      const w = computer.getWindow(7);
      const seen = [];
      for (let i = 0; i < 4; i++) {
        const o = await w.inspect(i === 2 ? {queries: ["x"]} : {emit: false});
        seen.push((o.elements || o.queries[0].matches).map((e) => e.elementIndex));
      }
      emit(JSON.stringify(seen)))",
                                         30'000ms, scriptedHandler()));
  ASSERT_TRUE(answer.success) << textsOf(answer).back();
  EXPECT_EQ(textsOf(answer), (std::vector<std::string>{
                                 std::string(Texts::kNewSessionNotice),
                                 R"({"queries":[{"matches":[{"elementIndex":2,"id":"c"}],"query":"x"}],"windowId":7})",
                                 "[[0,1],[1,2],[2],[0,1]]", Texts::receipt(true, 4, 0)}));
}

TEST_F(ComputerProgramHostTest, AnObservationThatCannotBeNumberedEndsTheCell) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  scriptedReplies_ = {boundObservation(R"({"windowId":7,"elements":[{"id":""}]})", "1")};
  const auto answer =
      wait(host->execute("await computer.getWindow(7).inspect({emit: false})", 30'000ms, scriptedHandler()));
  EXPECT_EQ(errorOf(answer), "workerProtocolViolation");
}

TEST_F(ComputerProgramHostTest, AProgramErrorEndsTheCellButKeepsTheSession) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  const auto failed = run(*host, "globalThis.kept = 'yes'; throw new Error('boom')");
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(textsOf(failed), (std::vector<std::string>{std::string(Texts::kNewSessionNotice), "Program error: Error: boom",
                                                        Texts::receipt(false, 0, 0)}));
  EXPECT_EQ(textsOf(run(*host, "emit(kept)"))[0], "yes");
}

TEST_F(ComputerProgramHostTest, TheDeadlineEndsTheCellAndTheNextCellStartsAFreshSession) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  (void)run(*host, "var before = 1");
  const auto started = std::chrono::steady_clock::now();
  const auto stopped = run(*host, "emit('spinning'); for (;;) {}", 1'000ms);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_FALSE(stopped.success);
  EXPECT_EQ(textsOf(stopped)[0], "spinning");
  const auto failure = failureObjectOf(stopped);
  EXPECT_EQ(failure, (JsonObject{{"error", "deadlineExceeded"},
                                 {"sessionReset", true},
                                 {"resetScope", "computerJavaScriptSession"},
                                 {"successfulActionCalls", 0},
                                 {"lastActionOutcome", nullptr},
                                 {"nativeFailureBeforeProjection", nullptr},
                                 {"nativeOperationInFlight", nullptr},
                                 {"decisionRequired", true}}));
  EXPECT_FALSE(wait(host->workerRunning()));
  const auto next = run(*host, "emit(typeof before)");
  EXPECT_EQ(textsOf(next), (std::vector<std::string>{std::string(Texts::kResetNotice), "undefined", Texts::receipt(true, 0, 0)}));
}

// The cell ends at its deadline, naming the call in flight, whether the call honours the cancellation
// or blocks a thread of the pool where nothing reaches it; that one runs under the cell's deadline.
TEST_F(ComputerProgramHostTest, ADeadlineDuringANativeCallEndsTheCellAtOnceAndNamesTheCallInFlight) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  foundation::BlockingExecutor pool(1);
  auto seenOnThePool = std::make_shared<std::promise<std::optional<foundation::CallDeadline>>>();
  auto deadlineOnThePool = seenOnThePool->get_future();
  const struct {
    const char* name;
    bool blocksThePool;
    ComputerProgramNativeHandler handler;
  } cases[] = {
      {"a wait that a cancellation ends", false,
       [this](ComputerProgramNativeRequest) -> boost::asio::awaitable<ComputerProgramNativeReply> {
         co_await clock_.sleepFor(30s);
         co_return ComputerProgramNativeReply{};
       }},
      {"blocking work that nothing ends", true,
       [&pool, seenOnThePool](ComputerProgramNativeRequest) -> boost::asio::awaitable<ComputerProgramNativeReply> {
         auto blocked = pool.run([seenOnThePool] {
           seenOnThePool->set_value(foundation::blockingCallDeadline());
           std::this_thread::sleep_for(2s);
         });
         co_await std::move(blocked);
         co_return ComputerProgramNativeReply{};
       }},
  };
  (void)run(*host, "var started = 1");
  for (const auto& call : cases) {
    SCOPED_TRACE(call.name);
    const auto started = std::chrono::steady_clock::now();
    const auto answer = wait(host->execute("await computer.listWindows()", 1'000ms, call.handler));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1'250ms);
    EXPECT_EQ(errorOf(answer), "deadlineExceeded");
    EXPECT_EQ(failureMember(answer, "nativeOperationInFlight"), "listWindows");
    EXPECT_EQ(textsOf(run(*host, "emit('next')"))[1], "next");
    if (call.blocksThePool) {
      const auto deadline = deadlineOnThePool.get();
      ASSERT_TRUE(deadline.has_value()) << "the blocking work ran without the cell's deadline";
      EXPECT_LT(*deadline - started, 1'100ms);
      EXPECT_GT(*deadline - started, 900ms);
    }
  }
}

TEST_F(ComputerProgramHostTest, AWorkerPastItsMemoryLimitIsStopped) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  const auto answer = run(*host,
                          "const kept = []; for (let i = 0; i < 64; i++) { kept.push(new Array(1e6).fill(i + 0.5)); "
                          "await new Promise(r => setTimeout(r, 1)) }");
  EXPECT_EQ(errorOf(answer), "workerMemoryLimitExceeded");
  EXPECT_EQ(failureMember(answer, "limit"), "residentMemory");
  EXPECT_FALSE(wait(host->workerRunning()));
}

TEST_F(ComputerProgramHostTest, AWorkerThatSpinsPastItsCpuAllowanceEndsAndTheNextCellStartsAnother) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  // The worker's own CPU limit (11 s of CPU time) ends it before the cell's deadline. Its CPU time is
  // not the wall clock's: on a machine loaded five times over its cores those 11 s took 90-107 s, and
  // the deadline leaves room for three times that.
  const auto answer = run(*host, "for (;;) {}", 300'000ms);
  EXPECT_EQ(errorOf(answer), "workerExited");
  EXPECT_EQ(failureMember(answer, "limit"), "cpuTime");
  EXPECT_EQ(textsOf(run(*host, "emit('again')"))[1], "again");
}

// A worker that ends on its own is seen at once, well before the cell's deadline, even when a process
// it left behind holds its pipes (that process ends with the worker's group), and the answer says how it
// ended. The CPU limit's second of CPU time took up to 7 s of wall time on a machine loaded five times
// over its cores: that cell's deadline leaves room for four times that.
TEST_F(ComputerProgramHostTest, AWorkerThatEndsIsSeenAtOnceAndTheAnswerSaysHow) {
  const std::string ready = "frame {\"kind\":\"ready\",\"version\":1}\nread-execute\n";
  const struct {
    const char* name;
    std::string steps;
    std::chrono::milliseconds cellDeadline;
    const char* workerExit;
    const char* limit;
  } cases[] = {
      {"an exit while a child holds the pipes",
       ready + "spawn-holder\n" R"(frame {"kind":"output","cell":"$CELL","text":"$HOLDER"})" "\nexit 3", 10'000ms,
       "exit status 3", "none"},
      {"its CPU limit", ready + "cpu-limit 1\nspin", 60'000ms, "signal SIGXCPU", "cpuTime"},
  };
  for (const auto& ending : cases) {
    SCOPED_TRACE(ending.name);
    ComputerProgramWorkerPackage package(ComputerProgramWorkerPackage::Script{ending.steps});
    auto host = hostFor(package, 200ms);
    const auto started = std::chrono::steady_clock::now();
    const auto answer = run(*host, "", ending.cellDeadline);
    EXPECT_LT(std::chrono::steady_clock::now() - started, ending.cellDeadline / 2);
    EXPECT_EQ(errorOf(answer), "workerExited");
    EXPECT_EQ(failureMember(answer, "workerExit"), ending.workerExit);
    EXPECT_EQ(failureMember(answer, "limit"), ending.limit);
    if (ending.steps.find("spawn-holder") == std::string::npos) continue;
    ASSERT_GE(answer.contentItems.size(), 2u);
    const pid_t holder = std::stoi(answer.contentItems[1].value());
    EXPECT_TRUE(foundation::testing::eventually([&] { return processEnded(holder); }))
        << "the worker's child " << holder << " still runs";
    if (!processEnded(holder)) ::kill(holder, SIGKILL);
  }
}

TEST_F(ComputerProgramHostTest, AWorkerThatIgnoresTheTerminationSignalIsKilledAfterTheGrace) {
  // It neither ends on SIGTERM nor notices the end of its input while it sleeps.
  ComputerProgramWorkerPackage package(ComputerProgramWorkerPackage::Script{
      "ignore-termination\nframe {\"kind\":\"ready\",\"version\":1}\nread-execute\n"
      R"(frame {"kind":"output","cell":"$CELL","text":"alive"})" "\n"
      R"(frame {"kind":"complete","cell":"$CELL","success":true,"resetRequired":false})" "\nsleep-ms 60000"});
  auto host = hostFor(package, 300ms);
  ASSERT_EQ(textsOf(run(*host, "")).at(1), "alive");
  ASSERT_TRUE(wait(host->workerRunning()));
  const auto started = std::chrono::steady_clock::now();
  wait(host->resetSession());
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 5s);
  EXPECT_FALSE(wait(host->workerRunning()));
}

TEST_F(ComputerProgramHostTest, ASecondExecutionDuringACellIsRefusedAndTheFirstFinishes) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  auto first = foundation::testing::futureOfAwaitable(
      io_.get_executor(), host->execute("await new Promise(r => setTimeout(r, 300)); emit('first')", 30'000ms, recordingHandler()));
  while (!wait(host->busy())) io_.run_one_for(10ms);
  const auto second = run(*host, "emit('second')");
  EXPECT_EQ(errorOf(second), "sessionBusy");
  const auto firstAnswer = foundation::testing::waitOnIoContext(io_, std::move(first), 30s, "the first cell");
  EXPECT_TRUE(firstAnswer.success);
  EXPECT_EQ(textsOf(firstAnswer)[1], "first");
}

TEST_F(ComputerProgramHostTest, The257thNativeRequestOfACellEndsIt) {
  ComputerProgramWorkerPackage package;
  auto host = hostFor(package);
  const auto served = run(*host, "for (let i = 0; i < 256; i++) await computer.listWindows({emit: false})");
  EXPECT_TRUE(served.success);
  EXPECT_EQ(textsOf(served).back(), Texts::receipt(true, 256, 0));
  const auto refused = run(*host, "for (let i = 0; i < 257; i++) await computer.listWindows({emit: false})");
  EXPECT_EQ(errorOf(refused), "operationLimitExceeded");
}

// The real worker keeps to the budgets itself; the host holds them all the same.
TEST_F(ComputerProgramHostTest, OutputPastTheItemBudgetEndsTheCell) {
  const std::string ready = "frame {\"kind\":\"ready\",\"version\":1}\nread-execute\n";
  const std::string output = R"({"kind":"output","cell":"$CELL","text":"line"})";
  const std::string complete = R"(frame {"kind":"complete","cell":"$CELL","success":true,"resetRequired":false})";
  ComputerProgramWorkerPackage fits(ComputerProgramWorkerPackage::Script{ready + "repeat 126 " + output + "\n" + complete});
  const auto answer = run(*hostFor(fits), "");
  EXPECT_TRUE(answer.success);
  EXPECT_EQ(answer.contentItems.size(), 128u);
  ComputerProgramWorkerPackage overflows(ComputerProgramWorkerPackage::Script{ready + "repeat 127 " + output});
  const auto refused = run(*hostFor(overflows, 200ms), "");
  EXPECT_EQ(errorOf(refused), "outputLimitExceeded");
  EXPECT_EQ(refused.contentItems.size(), 128u);
}

TEST_F(ComputerProgramHostTest, AWorkerThatFailsTheCodeIdentityCheckNeverRuns) {
  ComputerProgramWorkerPackage package(ComputerProgramWorkerPackage::realWorker(), "ai.corvane.talvo.someone-else");
  auto host = hostFor(package);
  const auto answer = run(*host, "emit('never')");
  EXPECT_EQ(textsOf(answer).size(), 1u);
  EXPECT_EQ(errorOf(answer), "workerSignatureInvalid");
  EXPECT_FALSE(wait(host->workerRunning()));
}

// Workers that break the protocol; each answer resets the session.
TEST_F(ComputerProgramHostTest, AWorkerThatBreaksTheProtocolEndsTheCell) {
  const struct {
    const char* name;
    std::string script;
    const char* failure;
  } cases[] = {
      {"ready with a double version", R"(frame {"kind":"ready","version":1.0})", "workerProtocolViolation"},
      {"ready with another member", R"(frame {"kind":"ready","version":1,"extra":true})", "workerProtocolViolation"},
      {"a zero length", "bytes 00000000", "workerProtocolViolation"},
      {"a length above 16 MiB", "bytes 01000001", "workerProtocolViolation"},
      {"a body that is no JSON", "bytes 000000037b6e6f", "transportFailed"},
      {"a body that is an array", "frame [1]", "workerProtocolViolation"},
      {"exits after ready", "frame {\"kind\":\"ready\",\"version\":1}\nexit 0", "workerExited"},
      {"a message of another cell",
       "frame {\"kind\":\"ready\",\"version\":1}\nread-execute\n"
       R"(frame {"kind":"output","cell":"another","text":""})",
       "workerProtocolViolation"},
      {"a native request without disableDiffing",
       "frame {\"kind\":\"ready\",\"version\":1}\nread-execute\n"
       R"(frame {"kind":"native","cell":"$CELL","id":1,"method":"listWindows","arguments":{},"windowTarget":null,"emit":true})",
       "workerProtocolViolation"},
      {"a native request with an id already used",
       "frame {\"kind\":\"ready\",\"version\":1}\nread-execute\n"
       R"(frame {"kind":"native","cell":"$CELL","id":0,"method":"listWindows","arguments":{},"windowTarget":null,"emit":true,"disableDiffing":false})",
       "workerProtocolViolation"},
      {"a completion without resetRequired",
       "frame {\"kind\":\"ready\",\"version\":1}\nread-execute\n"
       R"(frame {"kind":"complete","cell":"$CELL","success":true})",
       "workerProtocolViolation"},
  };
  for (const auto& broken : cases) {
    SCOPED_TRACE(broken.name);
    ComputerProgramWorkerPackage package(ComputerProgramWorkerPackage::Script{broken.script});
    auto host = hostFor(package, 200ms);
    const auto answer = run(*host, "emit('x')", 10'000ms);
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(errorOf(answer), broken.failure);
    EXPECT_FALSE(wait(host->workerRunning()));
  }
}

}  // namespace
}  // namespace wayfern
