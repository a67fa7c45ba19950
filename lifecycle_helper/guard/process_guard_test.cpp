// A process guard between the stand-in runtime process (its parent) and the scripted process-lifecycle
// service, every process real: the helper from a package whose signed manifest lists the service as the
// application.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/text/uuid.hpp"
#include "lifecycle_helper/serve/testing/lifecycle_processes.hpp"

namespace lifecycle_helper {
namespace {

using foundation::Json;
using namespace lifecycle_helper::testing;
namespace fs = std::filesystem;

std::string serviceProgram() { return foundation::testing::buildPath("CT_STAND_IN_PROCESS_LIFECYCLE_SERVICE"); }

// The service listening on a 0700 directory's guard.sock, and the parent starting the guard against it.
class GuardedParent {
 public:
  GuardedParent(const std::string& script, const std::string& trust = "signed", bool serviceListed = true)
      : package_(directory_.path(),
                 serviceListed ? std::vector<std::pair<fs::path, std::string>>{{serviceProgram(), "ai.corvane.talvo"}}
                               : std::vector<std::pair<fs::path, std::string>>{}) {
    const fs::path socketDirectory = directory_.path() / "BrowserProcessLifecycle.a1b2c3";
    fs::create_directory(socketDirectory);
    ::chmod(socketDirectory.c_str(), 0700);
    std::ofstream(directory_.path() / "script.json") << script;
    service_.emplace(serviceProgram(),
                     std::vector<std::string>{"--socket", (socketDirectory / "guard.sock").string(), "--script",
                                              (directory_.path() / "script.json").string()});
    EXPECT_NE(service_->next().find("listening"), nullptr);
    parent_.emplace(foundation::testing::buildPath("CT_STAND_IN_LIFECYCLE_PARENT"),
                    std::vector<std::string>{"guard", "--helper", package_.helper(), "--socket",
                                             (socketDirectory / "guard.sock").string(), "--generation", kTestGeneration,
                                             "--trust", trust, "--timeout-ms", "2000"});
    const Json started = parent_->nextWith("helperPid");
    helperPid_ = started.find("helperPid") ? static_cast<pid_t>(*started.find("helperPid")->ifInteger()) : 0;
  }

  ReportingProcess& parent() { return *parent_; }
  ReportingProcess& service() { return *service_; }
  pid_t helperPid() const { return helperPid_; }
  // The kind of the next frame the guard passed to its parent, or "end" when it ended first.
  std::string nextKind() {
    const Json report = parent_->next();
    if (const std::string* line = report.findString("helper")) {
      const auto frame = foundation::readJson(*line);
      if (frame && frame->findString("kind")) return *frame->findString("kind");
      return "unreadable";
    }
    end_ = report;
    return "end";
  }
  // The guard's end: its exit status and failure line.
  Json end() {
    while (end_.isNull() || end_.find("stderr") == nullptr) end_ = parent_->nextWith("stderr");
    return end_;
  }
  // The frames the service received, in order.
  std::vector<Json> received() {
    std::vector<Json> frames;
    for (Json report = service_->next(std::chrono::milliseconds(300)); report.find("received") != nullptr;
         report = service_->next(std::chrono::milliseconds(300))) {
      frames.push_back(foundation::readJson(*report.findString("received")).value_or(Json()));
    }
    return frames;
  }

 private:
  foundation::testing::TemporaryDirectory directory_;
  HelperPackage package_;
  std::optional<ReportingProcess> service_;
  std::optional<ReportingProcess> parent_;
  pid_t helperPid_ = 0;
  Json end_;
};

struct GuardCase {
  std::string name;
  std::string script;
  std::vector<std::string> parentCommands;  // sent once "registered" arrived
  std::vector<std::string> kinds;           // the frames the parent receives, in order
  std::string failure;                      // the guard's failure line; empty for exit 0
};

TEST(ProcessGuard, RelaysTheRegistrationItsShutdownAndTheClosingHandshake) {
  const std::vector<GuardCase> cases = {
      {"registered, closed, ack", R"({})", {"closed"}, {"registered", "ack"}, ""},
      {"a shutdown passed on", R"({"shutdown":"afterRegistered"})", {"closed"}, {"registered", "shutdown", "ack"}, ""},
      {"a shutdown crossing closed is dropped", R"({"shutdown":"crossing"})", {"closed"}, {"registered", "ack"}, ""},
      {"rejected", R"({"reply":"rejected","operation":"kqueue","errno":24})", {}, {"rejected"}, ""},
      {"a second shutdown", R"({"shutdown":"twice"})", {}, {"registered", "shutdown"}, "processShutdownRepeated"},
      {"no ack to closed", R"({"closedAnswer":"registered"})", {"closed"}, {"registered"}, "processCloseAckInvalid"},
      {"a rejection with another operation",
       R"({"reply":"rejected","operation":"epoll","errno":24})",
       {},
       {},
       "processFrameInvalid"},
      {"a rejection with errno 0 from the service", R"({"reply":"rejected","errno":0})", {}, {}, "processFrameInvalid"},
      {"another registration id", R"({"reply":"wrongId"})", {}, {}, "processFrameInvalid"},
      {"an extra member", R"({"reply":"extraMember"})", {}, {}, "schemaInvalid"},
      {"no answer", R"({"reply":"silentClose"})", {}, {}, "disconnectedOutcomeUnknown"},
      {"not JSON", R"({"reply":"raw","line":"registered"})", {}, {}, "invalidOrFailed"},
      {"closed for another registration",
       R"({})",
       {R"(raw {"version":1,"kind":"closed","generation":"6a1f0c2e-8d4b-4c3a-9e7f-1b2c3d4e5f60","registrationId":"00000000-0000-4000-8000-000000000000"})"},
       {"registered"},
       "processFrameInvalid"},
      {"the parent hangs up", R"({})", {"hangup"}, {"registered"}, "disconnectedOutcomeUnknown"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    GuardedParent guarded(testCase.script);
    std::vector<std::string> kinds;
    for (std::string kind = guarded.nextKind(); kind != "end"; kind = guarded.nextKind()) {
      kinds.push_back(kind);
      if (kind == "registered") {
        for (const auto& command : testCase.parentCommands) guarded.parent().send(command);
      }
    }
    EXPECT_EQ(kinds, testCase.kinds);
    const Json end = guarded.end();
    if (testCase.failure.empty()) {
      EXPECT_EQ(*end.find("exit"), Json(0));
      EXPECT_EQ(*end.findString("stderr"), "");
    } else {
      EXPECT_EQ(*end.find("exit"), Json(74));
      EXPECT_EQ(*end.findString("stderr"), expectedFailureLine(testCase.failure));
    }
  }
}

TEST(ProcessGuard, RegistersWithTheProcessNonceAndCarriesTheParentsClosedFrame) {
  GuardedParent guarded(R"({})");
  ASSERT_EQ(guarded.nextKind(), "registered");
  guarded.parent().send("closed");
  EXPECT_EQ(guarded.nextKind(), "ack");
  EXPECT_EQ(*guarded.end().find("exit"), Json(0));
  const std::vector<Json> frames = guarded.received();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(*frames[0].findString("kind"), "register");
  EXPECT_EQ(*frames[0].findString("nonce"), kProcessNonce);
  EXPECT_EQ(*frames[0].findString("generation"), kTestGeneration);
  const std::string id = *frames[0].findString("registrationId");
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(id));
  EXPECT_EQ(frames[1], foundation::readJson(R"({"generation":")" + kTestGeneration +
                                            R"(","kind":"closed","registrationId":")" + id + R"(","version":1})")
                           .value());
}

TEST(ProcessGuard, TrustsOnlyAnApplicationSignedForRelease) {
  {
    GuardedParent guarded(R"({})", "adhoc");
    EXPECT_EQ(guarded.nextKind(), "end");
    EXPECT_EQ(*guarded.end().findString("stderr"), expectedFailureLine("processGuardRequiresReleaseTrust"));
    EXPECT_TRUE(guarded.received().empty());
  }
  // A service the manifest does not list as the application gets no registration.
  GuardedParent unlisted(R"({})", "signed", false);
  EXPECT_EQ(unlisted.nextKind(), "end");
  const Json end = unlisted.end();
  EXPECT_EQ(*end.find("exit"), Json(74));
  EXPECT_TRUE(end.findString("stderr")->starts_with("corvane-talvo-lifecycle:peer")) << *end.findString("stderr");
}

TEST(ProcessGuard, ASignalledGuardKeepsRelayingToTheEnd) {
  GuardedParent guarded(R"({})");
  ASSERT_EQ(guarded.nextKind(), "registered");
  ASSERT_EQ(::kill(guarded.helperPid(), SIGTERM), 0);
  ASSERT_EQ(::kill(guarded.helperPid(), SIGINT), 0);
  guarded.service().send("shutdown");
  EXPECT_EQ(guarded.nextKind(), "shutdown");
  guarded.parent().send("closed");
  EXPECT_EQ(guarded.nextKind(), "ack");
  EXPECT_EQ(*guarded.end().find("exit"), Json(0));
}

TEST(ProcessGuard, ASignalledGuardThatDoesNotFinishEndsTwelveSecondsLater) {
  GuardedParent guarded(R"({})");
  ASSERT_EQ(guarded.nextKind(), "registered");
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(guarded.helperPid(), SIGTERM), 0);
  // A second signal does not put the end off.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_EQ(::kill(guarded.helperPid(), SIGTERM), 0);
  const Json end = guarded.end();
  const auto elapsed = std::chrono::steady_clock::now() - signalled;
  EXPECT_EQ(*end.find("signal"), Json(SIGALRM));
  EXPECT_EQ(*end.findString("stderr"), "");
  EXPECT_GE(elapsed, std::chrono::milliseconds(11'900));
  EXPECT_LT(elapsed, std::chrono::seconds(14));
}

}  // namespace
}  // namespace lifecycle_helper
