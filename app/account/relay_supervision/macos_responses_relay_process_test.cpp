#include "app/account/relay_supervision/macos_responses_relay_process.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

#include "app/account/relay_supervision/macos_responses_relay_bundle_verifier.hpp"
#include "app/account/relay_supervision/testing/loopback_http_get.hpp"
#include "app/account/relay_supervision/testing/run_on_test_thread.hpp"
#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using foundation::testing::TemporaryDirectory;
using ServerFailure = VadedAppServerFailure;
using StartResult = std::expected<std::string, VadedAppServerFailure>;

// Generous: only a broken supervisor or stand-in runs into it.
using foundation::testing::kWaitLimit;

struct Timeouts {
  std::int32_t readinessMilliseconds = 10'000;
  std::int32_t terminationMilliseconds = 5'000;
};

// The first line of the answer to one request sent to the port of `baseURL`.
std::string askOverHTTP(const std::string& baseURL) {
  return testing::loopbackHTTPGet(baseURL, "/llm/v1/models").statusLine;
}

// The control lines the stand-in received ("command") and answered ("ack"), in order.
std::vector<std::pair<std::string, std::string>> readControlRecord(const std::filesystem::path& path) {
  std::vector<std::pair<std::string, std::string>> lines;
  if (!std::filesystem::exists(path)) return lines;
  std::istringstream record(foundation::testing::readTestFile(path));
  for (std::string line; std::getline(record, line);) {
    const auto tab = line.find('\t');
    lines.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return lines;
}

// A member of a JSON line, written back as JSON text.
std::string memberOf(const std::string& line, std::string_view name) {
  const auto document = foundation::readJson(line);
  const foundation::Json* member = document ? document->find(name) : nullptr;
  return member ? foundation::writeJson(*member).value_or("?") : "absent";
}

// What the stand-in's control state holds, from its HTTP side door.
std::string controlState(const std::string& baseURL, std::string_view member) {
  return memberOf(testing::loopbackHTTPGet(baseURL, "/control-state").body, member);
}

// What the stand-in wrote about its launch: the arguments it was given, in order, and its environment.
struct LaunchRecord {
  std::vector<std::string> arguments;
  std::set<std::string> environment;
};

LaunchRecord readLaunchRecord(const std::filesystem::path& path) {
  LaunchRecord record;
  std::istringstream lines(foundation::testing::readTestFile(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("argument\t")) record.arguments.push_back(line.substr(9));
    if (line.starts_with("environment\t")) record.environment.insert(line.substr(12));
  }
  return record;
}

bool processExists(std::int32_t processIdentifier) {
  return std::filesystem::exists("/proc/" + std::to_string(processIdentifier));
}

// The supervisor on an io_context that the test thread runs, launching the stand-in relay through a
// small script that puts test switches in front of the supervisor's own arguments.
class ResponsesRelayProcessTest : public ::testing::Test {
 protected:
  std::filesystem::path relayProgram(const std::vector<std::string>& switches) {
    const auto path = directory_.path() / ("relay-" + std::to_string(++programCount_));
    // env drops the PWD that the shell adds, so the stand-in sees the supervisor's environment only.
    std::string script =
        "#!/bin/sh\nexec /usr/bin/env -u PWD '" + foundation::testing::buildPath("STAND_IN_RESPONSES_RELAY_PATH") + "'";
    for (const std::string& switchText : switches) script += " '" + switchText + "'";
    script += " \"$@\"\n";
    foundation::testing::writeTestFile(path, script);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  std::shared_ptr<MacOSResponsesRelayProcess> supervisor(
      std::filesystem::path executable, Timeouts timeouts = {},
      std::optional<std::filesystem::path> recoveryMediaDirectory = std::nullopt, foundation::Clock* clock = nullptr) {
    MacOSResponsesRelayProcessConfiguration configuration{std::move(executable), "https://router.example/llm/v1",
                                                          "corvane-talvo", timeouts.readinessMilliseconds,
                                                          timeouts.terminationMilliseconds};
    return MacOSResponsesRelayProcess::create(io_.get_executor(), clock ? *clock : clock_, std::move(configuration),
                                              std::move(recoveryMediaDirectory),
                                              [this](const ResponsesRelayDiagnosticEvidence& evidence) {
                                                diagnostics_.push_back(evidence.code());
                                              });
  }

  VadedResponsesRelay::UnexpectedExitHandler recordExits() {
    return [this](std::int32_t status) { unexpectedExits_.push_back(status); };
  }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    return testing::runOnTestThread(io_, kWaitLimit, std::move(operation));
  }

  void runUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    io_.restart();
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the awaited state never came");
      io_.run_one_for(100ms);
    }
  }

  // Lets whatever is ready run, such as a watcher that would report an end.
  void settle() {
    io_.restart();
    for (int round = 0; round < 5; ++round) io_.poll();
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  TemporaryDirectory directory_;
  int programCount_ = 0;
  std::vector<std::int32_t> unexpectedExits_;
  std::vector<std::string> diagnostics_;
};

TEST_F(ResponsesRelayProcessTest, StartsARelayThatServesOnLoopbackUntilTerminated) {
  const auto relay = supervisor(relayProgram({}));
  EXPECT_EQ(run(relay->childProcessIdentifier()), std::nullopt);

  const StartResult baseURL = run(relay->start(recordExits()));
  ASSERT_TRUE(baseURL.has_value()) << baseURL.error().plainText();
  EXPECT_TRUE(baseURL->starts_with("http://127.0.0.1:")) << *baseURL;
  EXPECT_TRUE(baseURL->ends_with("/llm/v1")) << *baseURL;
  EXPECT_EQ(askOverHTTP(*baseURL), "HTTP/1.1 200 OK");
  const auto processIdentifier = run(relay->childProcessIdentifier());
  ASSERT_TRUE(processIdentifier.has_value());
  EXPECT_TRUE(processExists(*processIdentifier));

  EXPECT_TRUE(run(relay->terminateChild()));
  settle();
  EXPECT_EQ(run(relay->childProcessIdentifier()), std::nullopt);
  EXPECT_FALSE(processExists(*processIdentifier));
  EXPECT_TRUE(unexpectedExits_.empty());
  EXPECT_TRUE(run(relay->terminateChild())) << "no child is left to end";
}

TEST_F(ResponsesRelayProcessTest, StartRunsOnlyAProgramTheBundleVerifierProves) {
  const auto keys = generateCodeSigningKeyPair().value();
  const auto manifestPath = directory_.path() / "code-signing.json";
  foundation::BlockingExecutor blocking;
  const auto relayDigest = foundation::sha256Hex(
      foundation::testing::readTestFile(foundation::testing::buildPath("STAND_IN_RESPONSES_RELAY_PATH")));
  const auto verifierListing = [&](std::string_view digest) {
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys.publicKey), {}};
    manifest.entries.push_back({"relay", std::string(kResponsesRelaySigningIdentifier),
                                *VadedRuntimeDigest::make(std::string(digest)), true});
    if (!writeSignedVadedCodeSigningManifest(manifest, keys.privateKey, manifestPath)) {
      throw std::runtime_error("cannot write the manifest");
    }
    return std::make_shared<const MacOSResponsesRelayBundleVerifier>(
        std::make_shared<const MacOSVadedCodeSignatureValidator>(keys.publicKey, manifestPath));
  };
  const auto verifiedSupervisor = [&](std::shared_ptr<const MacOSResponsesRelayBundleVerifier> verifier) {
    MacOSResponsesRelayProcessConfiguration configuration{
        foundation::testing::buildPath("STAND_IN_RESPONSES_RELAY_PATH"), "https://router.example/llm/v1",
        "corvane-talvo"};
    configuration.bundleVerifier = std::move(verifier);
    configuration.blocking = &blocking;
    return MacOSResponsesRelayProcess::create(io_.get_executor(), clock_, std::move(configuration), std::nullopt,
                                              [](const ResponsesRelayDiagnosticEvidence&) {});
  };

  const auto proven = verifiedSupervisor(verifierListing(relayDigest));
  const StartResult started = run(proven->start(recordExits()));
  ASSERT_TRUE(started.has_value()) << started.error().plainText();
  EXPECT_EQ(askOverHTTP(*started), "HTTP/1.1 200 OK");
  EXPECT_TRUE(run(proven->terminateChild()));

  const auto refused = verifiedSupervisor(verifierListing(std::string(64, '0')));
  const StartResult failed = run(refused->start(recordExits()));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), ServerFailure::Case::codeSignatureInvalid) << failed.error().plainText();
  EXPECT_EQ(run(refused->childProcessIdentifier()), std::nullopt);
}

TEST_F(ResponsesRelayProcessTest, LaunchesWithTheFixedCommandLineAndOnlyItsOwnEnvironment) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  // Beside the three variables, the relay learns which process it belongs to.
  const std::set<std::string> environment{std::string("HOME=") + user->pw_dir, "LANG=en_US.UTF-8",
                                          "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                                          "CORVANE_TALVO_PARENT_PID=" + std::to_string(::getpid())};
  const std::vector<std::string> commonArguments{"--upstream-base-url", "https://router.example/llm/v1",
                                                 "--service-name", "corvane-talvo"};
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> recoveryMediaDirectory;
    std::vector<std::string> expectedArguments;
  };
  auto withRecoveryMedia = commonArguments;
  withRecoveryMedia.insert(withRecoveryMedia.end(), {"--recovery-media-dir", "/home/someone/RecoveryMedia-home dir"});
  const Case cases[] = {
      {"without recovery media", std::nullopt, commonArguments},
      {"with recovery media", "/home/someone/RecoveryMedia-home dir", withRecoveryMedia},
  };
  for (const auto& [name, recoveryMediaDirectory, expectedArguments] : cases) {
    const auto recordPath = directory_.path() / "launch-record";
    const auto relay = supervisor(relayProgram({"--record-launch", recordPath.string()}), {}, recoveryMediaDirectory);
    ASSERT_TRUE(run(relay->start(recordExits())).has_value()) << name;
    EXPECT_TRUE(run(relay->terminateChild())) << name;

    const LaunchRecord record = readLaunchRecord(recordPath);
    EXPECT_EQ(record.arguments, expectedArguments) << name;
    EXPECT_EQ(record.environment, environment) << name;
  }
}

TEST_F(ResponsesRelayProcessTest, AnEndNobodyAskedForIsReportedOnceWithItsStatus) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    int signalFromTest;  // 0: the stand-in ends by itself
    std::int32_t expectedStatus;
  };
  const Case cases[] = {
      {"exit code", {"--exit-after-ms", "300", "--exit-status", "7"}, 0, 7},
      {"killed", {}, SIGKILL, SIGKILL},
  };
  for (const auto& [name, switches, signalFromTest, expectedStatus] : cases) {
    unexpectedExits_.clear();
    const auto relay = supervisor(relayProgram(switches));
    ASSERT_TRUE(run(relay->start(recordExits())).has_value()) << name;
    if (signalFromTest != 0) {
      const auto processIdentifier = run(relay->childProcessIdentifier());
      ASSERT_TRUE(processIdentifier.has_value()) << name;
      // Not reaped until the supervisor sees the end, so the identifier still names our child.
      ASSERT_EQ(::kill(*processIdentifier, signalFromTest), 0) << name;
    }
    runUntil([this] { return !unexpectedExits_.empty(); });
    settle();
    EXPECT_EQ(unexpectedExits_, std::vector<std::int32_t>{expectedStatus}) << name;
    EXPECT_EQ(run(relay->childProcessIdentifier()), std::nullopt) << name;
  }
}

TEST_F(ResponsesRelayProcessTest, AfterAnUnexpectedEndANewStartLaunchesAFreshChild) {
  const auto relay = supervisor(relayProgram({}));
  ASSERT_TRUE(run(relay->start(recordExits())).has_value());
  const auto first = run(relay->childProcessIdentifier());
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(::kill(*first, SIGKILL), 0);
  runUntil([this] { return !unexpectedExits_.empty(); });

  const StartResult again = run(relay->start(recordExits()));
  ASSERT_TRUE(again.has_value()) << again.error().plainText();
  EXPECT_EQ(askOverHTTP(*again), "HTTP/1.1 200 OK");
  EXPECT_NE(run(relay->childProcessIdentifier()), first);
  EXPECT_TRUE(run(relay->terminateChild()));
}

TEST_F(ResponsesRelayProcessTest, AStartFailsWhenTheRelayIsNotReadyAndLeavesNoChild) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> switches;  // nothing: a program that does not exist
    std::int32_t readinessMilliseconds;
    StartResult expected;
  };
  const Case cases[] = {
      {"exits before readiness",
       std::vector<std::string>{"--no-readiness", "--exit-after-ms", "0", "--exit-status", "3"}, 10'000,
       std::unexpected(ServerFailure::responsesRelayExited(3))},
      {"never ready", std::vector<std::string>{"--no-readiness"}, 300,
       std::unexpected(ServerFailure::responsesRelayReadinessTimedOut())},
      {"invalid readiness", std::vector<std::string>{"--invalid-readiness"}, 10'000,
       std::unexpected(ServerFailure::responsesRelayReadinessInvalid("readiness contract mismatch"))},
      {"no program", std::nullopt, 10'000,
       std::unexpected(ServerFailure::responsesRelayVersionProbeFailed(
           "cannot start a child process: No such file or directory (errno 2)"))},
      {"another version", std::vector<std::string>{"--version-text", "corvane-talvo-responses-relay 1.4.4\n"}, 10'000,
       std::unexpected(ServerFailure::responsesRelayVersionMismatch())},
      {"a version line without its line feed", std::vector<std::string>{"--version-text", "corvane-talvo-responses-relay 1.4.5"},
       10'000, std::unexpected(ServerFailure::responsesRelayVersionMismatch())},
      {"a version probe that fails", std::vector<std::string>{"--version-exit", "2"}, 10'000,
       std::unexpected(ServerFailure::responsesRelayVersionProbeExited(2))},
  };
  for (const auto& [name, switches, readinessMilliseconds, expected] : cases) {
    const auto executable = switches ? relayProgram(*switches) : directory_.path() / "missing";
    const auto relay = supervisor(executable, {readinessMilliseconds, 5'000});
    EXPECT_EQ(run(relay->start(recordExits())), expected) << name;
    settle();
    EXPECT_EQ(run(relay->childProcessIdentifier()), std::nullopt) << name;
  }
  EXPECT_TRUE(unexpectedExits_.empty());
}

TEST_F(ResponsesRelayProcessTest, TerminationEndsTheChildWithoutReportingIt) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    bool killed;  // whether SIGTERM is expected not to suffice
  };
  const Case cases[] = {
      {"cooperative", {}, false},
      {"ignores SIGTERM", {"--ignore-sigterm"}, true},
  };
  constexpr std::int32_t terminationMilliseconds = 300;
  for (const auto& [name, switches, killed] : cases) {
    const auto relay = supervisor(relayProgram(switches), {10'000, terminationMilliseconds});
    ASSERT_TRUE(run(relay->start(recordExits())).has_value()) << name;
    const auto processIdentifier = run(relay->childProcessIdentifier());

    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(run(relay->terminateChild())) << name;
    const auto elapsed = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(elapsed >= std::chrono::milliseconds(terminationMilliseconds), killed) << name;

    settle();
    EXPECT_EQ(run(relay->childProcessIdentifier()), std::nullopt) << name;
    ASSERT_TRUE(processIdentifier.has_value()) << name;
    EXPECT_FALSE(processExists(*processIdentifier)) << name;
  }
  EXPECT_TRUE(unexpectedExits_.empty());
}

TEST_F(ResponsesRelayProcessTest, ASecondStartWhileRunningFailsAndLeavesTheChildAlone) {
  const auto relay = supervisor(relayProgram({}));
  const StartResult first = run(relay->start(recordExits()));
  ASSERT_TRUE(first.has_value());
  const auto processIdentifier = run(relay->childProcessIdentifier());

  EXPECT_EQ(run(relay->start(recordExits())),
            StartResult(std::unexpected(ServerFailure::responsesRelayAlreadyRunning())));
  EXPECT_EQ(run(relay->childProcessIdentifier()), processIdentifier);
  EXPECT_EQ(askOverHTTP(*first), "HTTP/1.1 200 OK");
  EXPECT_TRUE(run(relay->terminateChild()));
}

TEST_F(ResponsesRelayProcessTest, AChildThatFillsStandardErrorBeforeReadinessStillStarts) {
  const auto relay = supervisor(relayProgram({"--stderr-bytes", "1000000"}));
  const StartResult baseURL = run(relay->start(recordExits()));
  ASSERT_TRUE(baseURL.has_value()) << baseURL.error().plainText();
  EXPECT_TRUE(run(relay->terminateChild()));
}

TEST_F(ResponsesRelayProcessTest, DiagnosticLinesOnStandardErrorReachTheHandlerUpToTheRelaysEnd) {
  const std::string record =
      R"({"schemaVersion":1,"kind":"overflow","occurredAt":"2026-12-17T10:00:00Z","droppedRecords":2})";
  const auto relay = supervisor(relayProgram({"--stderr-line", "starting", "--stderr-line",
                                              std::string(kResponsesRelayDiagnosticMarker) + record,
                                              "--exit-after-ms", "300", "--stderr-line",
                                              std::string(kResponsesRelayDiagnosticMarker) + "{"}));
  ASSERT_TRUE(run(relay->start(recordExits())).has_value());
  runUntil([this] { return !unexpectedExits_.empty(); });
  EXPECT_EQ(diagnostics_, (std::vector<std::string>{"diagnostic_records_dropped", "diagnostic_record_invalid"}));
}

TEST_F(ResponsesRelayProcessTest, CancellingAStartStopsTheChildAndFailsWithOperationCancelled) {
  const auto relay = supervisor(relayProgram({"--no-readiness"}));
  boost::asio::cancellation_signal cancellation;
  auto started = boost::asio::co_spawn(io_, relay->start(recordExits()),
                                       boost::asio::bind_cancellation_slot(cancellation.slot(), boost::asio::use_future));
  std::optional<std::int32_t> processIdentifier;
  runUntil([&] { return (processIdentifier = run(relay->childProcessIdentifier())).has_value(); });

  cancellation.emit(boost::asio::cancellation_type::terminal);
  runUntil([&] { return started.wait_for(0s) == std::future_status::ready; });
  EXPECT_EQ(started.get(), StartResult(std::unexpected(ServerFailure::operationCancelled())));
  EXPECT_EQ(run(relay->childProcessIdentifier()), std::nullopt);
  EXPECT_FALSE(processExists(*processIdentifier));
}

using ControlFailure = ResponsesRelayControlChannelFailure;
using ControlCase = ResponsesRelayControlChannelFailure::Case;
using ControlResult = MacOSResponsesRelayProcess::ControlResult;
constexpr auto kRevision = "0F8B3F5E-3C41-4F0E-9D0A-6C4E2B7A9E11";

ResponsesRelayControlRequest vodidudCredential(std::uint64_t epoch, std::string token = "eyJ0.eyJ1.c2ln") {
  ResponsesRelayControlRequest request{ResponsesRelayControlAction::setVodiDUD, epoch};
  request.accessToken = std::move(token);
  request.accountID = "account-1";
  request.credentialRevision = foundation::Uuid::parse(kRevision);
  return request;
}

ResponsesRelayControlRequest serviceSelection(std::uint64_t epoch, std::string service = "vodidud") {
  ResponsesRelayControlRequest request{ResponsesRelayControlAction::selectService, epoch};
  request.service = std::move(service);
  return request;
}

TEST_F(ResponsesRelayProcessTest, ControlCommandsCarryIdsFromOneAndTheMakerEpochsTheRelayCommitted) {
  const auto record = directory_.path() / "control";
  const auto relay = supervisor(relayProgram({"--record-control", record.string()}));
  EXPECT_EQ(run(relay->sendControlCommand(serviceSelection(1))),
            ControlResult(std::unexpected(ControlFailure::of(ControlCase::unavailable))))
      << "nothing is sent before a relay is ready";
  const StartResult baseURL = run(relay->start(recordExits()));
  ASSERT_TRUE(baseURL.has_value());

  EXPECT_EQ(run(relay->prepareCorvaneCredential("aaa.bbb.ccc")), 1u);
  EXPECT_TRUE(run(relay->commitCorvaneCredential(1)).has_value());
  EXPECT_EQ(run(relay->prepareCorvaneCredential("ddd.eee.fff")), 2u);
  EXPECT_EQ(run(relay->prepareCorvaneCredential("ggg.hhh.iii")),
            MacOSResponsesRelayProcess::ControlValue<std::uint64_t>(
                std::unexpected(ControlFailure::rejected("credentialRotationPendingOrStale"))))
      << "a rotation is pending";
  EXPECT_TRUE(run(relay->sendControlCommand({ResponsesRelayControlAction::abortCorvane, 2})).has_value());
  EXPECT_TRUE(run(relay->clearCorvaneCredential()).has_value());
  EXPECT_EQ(controlState(*baseURL, "corvaneEpoch"), "3");
  EXPECT_TRUE(run(relay->sendControlCommand(vodidudCredential(1))).has_value());
  EXPECT_TRUE(run(relay->sendControlCommand(serviceSelection(1))).has_value());
  EXPECT_EQ(run(relay->beginMediaRecovery({kRevision, kRevision})),
            MacOSResponsesRelayProcess::ControlValue<std::uint64_t>(
                std::unexpected(ControlFailure::rejected("invalidCommand"))))
      << "no media rejection was recorded";

  EXPECT_EQ(controlState(*baseURL, "vodiDUDToken"), "\"eyJ0.eyJ1.c2ln\"");
  EXPECT_EQ(controlState(*baseURL, "vodiDUDCredentialRevision"), std::string("\"") + kRevision + "\"");
  EXPECT_EQ(controlState(*baseURL, "service"), "\"vodidud\"");
  const auto lines = readControlRecord(record);
  std::vector<std::string> sent;
  for (const auto& [kind, line] : lines) {
    if (kind == "command") sent.push_back(memberOf(line, "id") + " " + memberOf(line, "action") + " " + memberOf(line, "epoch"));
  }
  const std::vector<std::string> expected{
      R"(1 "prepareCorvane" 1)", R"(2 "commitCorvane" 1)", R"(3 "prepareCorvane" 2)", R"(4 "prepareCorvane" 2)",
      R"(5 "abortCorvane" 2)",   R"(6 "clearCorvane" 3)",  R"(7 "setVodiDUD" 1)",     R"(8 "selectService" 1)",
      R"(9 "beginMediaRecovery" 3)"};
  EXPECT_EQ(sent, expected);
  EXPECT_TRUE(run(relay->terminateChild()));
  EXPECT_EQ(run(relay->sendControlCommand(serviceSelection(2))),
            ControlResult(std::unexpected(ControlFailure::of(ControlCase::unavailable))));
}

TEST_F(ResponsesRelayProcessTest, ARefusedOrUnsentCommandLeavesTheChannelUsable) {
  const auto record = directory_.path() / "control";
  const auto relay = supervisor(relayProgram({"--record-control", record.string()}));
  ASSERT_TRUE(run(relay->start(recordExits())).has_value());
  EXPECT_TRUE(run(relay->sendControlCommand(serviceSelection(1))).has_value());
  EXPECT_EQ(run(relay->sendControlCommand(serviceSelection(1, "Vodidud"))),
            ControlResult(std::unexpected(ControlFailure::rejected("invalidCommand"))));
  EXPECT_EQ(run(relay->sendControlCommand(vodidudCredential(1, std::string(70'000, 'a')))),
            ControlResult(std::unexpected(ControlFailure::of(ControlCase::messageTooLarge))));
  EXPECT_TRUE(run(relay->sendControlCommand(serviceSelection(2))).has_value());
  const auto lines = readControlRecord(record);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(memberOf(lines.back().second, "id"), "4") << "the line too large still used up id 3";
  EXPECT_TRUE(run(relay->terminateChild()));
}

TEST_F(ResponsesRelayProcessTest, AnAcknowledgementThatIsNotOneMakesTheChannelUncertainUntilTheNextLaunch) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    ControlResult expected;
  };
  const Case cases[] = {
      {"split over two writes", {"--ack-split-ms", "50"}, {}},
      {"bytes after the line", {"--ack-suffix", "{}"}, std::unexpected(ControlFailure::of(ControlCase::invalidAcknowledgement))},
      {"accepted with another code", {"--ack-code", "queued"},
       std::unexpected(ControlFailure::of(ControlCase::invalidAcknowledgement))},
  };
  for (const auto& [name, switches, expected] : cases) {
    const auto relay = supervisor(relayProgram(switches));
    ASSERT_TRUE(run(relay->start(recordExits())).has_value()) << name;
    EXPECT_EQ(run(relay->sendControlCommand(serviceSelection(1))), expected) << name;
    const ControlResult next = run(relay->sendControlCommand(serviceSelection(2)));
    if (expected) {
      EXPECT_TRUE(next.has_value()) << name;
    } else {
      EXPECT_EQ(next, ControlResult(std::unexpected(ControlFailure::of(ControlCase::previousOutcomeUnknown)))) << name;
      EXPECT_TRUE(run(relay->terminateChild())) << name;
      ASSERT_TRUE(run(relay->start(recordExits())).has_value()) << name;
      EXPECT_EQ(run(relay->sendControlCommand(serviceSelection(1))), expected) << name << ": relaunched, id 1 again";
    }
    EXPECT_TRUE(run(relay->terminateChild())) << name;
  }
}

TEST_F(ResponsesRelayProcessTest, ARelayThatNeverAnswersTimesOutAndACommandWaitingMeanwhileFindsTheChannelUncertain) {
  foundation::VirtualClock clock;
  const auto record = directory_.path() / "control";
  const auto relay = supervisor(relayProgram({"--no-ack", "--record-control", record.string()}), {}, std::nullopt, &clock);
  ASSERT_TRUE(run(relay->start(recordExits())).has_value());
  auto first = foundation::testing::futureOfAwaitable(io_.get_executor(), relay->sendControlCommand(serviceSelection(1)));
  runUntil([&] { return !readControlRecord(record).empty(); });
  clock.advance(1s, [this] { settle(); });
  auto second = foundation::testing::futureOfAwaitable(io_.get_executor(), relay->sendControlCommand(serviceSelection(2)));
  settle();
  clock.advance(4s + 50ms, [this] { settle(); });
  runUntil([&] { return first.wait_for(0s) == std::future_status::ready && second.wait_for(0s) == std::future_status::ready; });
  EXPECT_EQ(first.get(), ControlResult(std::unexpected(ControlFailure::of(ControlCase::timedOut))));
  EXPECT_EQ(second.get(), ControlResult(std::unexpected(ControlFailure::of(ControlCase::previousOutcomeUnknown))));
  EXPECT_EQ(readControlRecord(record).size(), 1u) << "the waiting command was never written";
  EXPECT_TRUE(run(relay->terminateChild()));
}

TEST_F(ResponsesRelayProcessTest, ACommandThatFindsTheChannelBusyIsSentWhenTheOneInFlightEnds) {
  // The clock never moves: the waiting command is woken by the end of the first exchange, not by time.
  foundation::VirtualClock clock;
  const auto record = directory_.path() / "control";
  const auto relay =
      supervisor(relayProgram({"--ack-split-ms", "50", "--record-control", record.string()}), {}, std::nullopt, &clock);
  ASSERT_TRUE(run(relay->start(recordExits())).has_value());
  auto first = foundation::testing::futureOfAwaitable(io_.get_executor(), relay->sendControlCommand(serviceSelection(1)));
  auto second = foundation::testing::futureOfAwaitable(io_.get_executor(), relay->sendControlCommand(vodidudCredential(1)));
  auto third = foundation::testing::futureOfAwaitable(io_.get_executor(), relay->sendControlCommand(serviceSelection(2)));
  runUntil([&] {
    return first.wait_for(0s) == std::future_status::ready && second.wait_for(0s) == std::future_status::ready &&
           third.wait_for(0s) == std::future_status::ready;
  });
  EXPECT_TRUE(first.get().has_value());
  EXPECT_TRUE(second.get().has_value());
  EXPECT_TRUE(third.get().has_value());
  std::vector<std::string> ids;
  for (const auto& [kind, line] : readControlRecord(record)) {
    if (kind == "command") ids.push_back(memberOf(line, "id"));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"})) << "one exchange at a time, each with the next id";
  EXPECT_TRUE(run(relay->terminateChild()));
}

TEST_F(ResponsesRelayProcessTest, EpochsThatWouldPassTheLargestValueAreRefusedBeforeAnythingIsSent) {
  const auto relay = supervisor(relayProgram({}));
  ASSERT_TRUE(run(relay->start(recordExits())).has_value());
  constexpr auto kLargest = std::numeric_limits<std::uint64_t>::max();
  ResponsesRelayControlRequest prepare{ResponsesRelayControlAction::prepareCorvane, kLargest};
  prepare.accessToken = "aaa.bbb.ccc";
  ASSERT_EQ(run(relay->sendControlCommand(std::move(prepare))), MacOSResponsesRelayProcess::ControlResult());
  ASSERT_EQ(run(relay->commitCorvaneCredential(kLargest)), MacOSResponsesRelayProcess::ControlResult());

  const auto exhausted = ResponsesRelayControlChannelFailure::of(ResponsesRelayControlChannelFailure::Case::sequenceExhausted);
  EXPECT_EQ(run(relay->prepareCorvaneCredential("ddd.eee.fff")).error(), exhausted);
  EXPECT_EQ(run(relay->clearCorvaneCredential()).error(), exhausted);
  // Nothing was sent: the channel still answers the next command.
  EXPECT_EQ(run(relay->sendControlCommand({ResponsesRelayControlAction::clearVodiDUD, 1})),
            MacOSResponsesRelayProcess::ControlResult());
  EXPECT_TRUE(run(relay->terminateChild()));
}

}  // namespace
}  // namespace wayfern
