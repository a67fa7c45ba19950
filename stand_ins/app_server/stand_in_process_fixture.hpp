#pragma once
// For the tests of the built stand-in: the program as a child process spoken to over its pipes, started
// the two ways it is started for real (with --scenario by a test, and with only fixed arguments and a
// runtime home in its environment by the application).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/write_all.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace stand_in::testing {

using foundation::Json;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using platform::ChildTermination;

// The built stand-in as a child process (`argv` starts with the program's path), spoken to over its
// pipes; every read and wait is bounded by a deadline.
class StandInChild {
 public:
  StandInChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
      : process_(spawned(argv, environment)) {}

  pid_t pid() const { return process_.processID(); }

  void write(std::string_view bytes) {
    if (!foundation::writeAll(process_.standardInput(), bytes)) throw std::runtime_error("writing to the child failed");
  }
  void closeInput() { process_.closeStandardInput(); }
  void closeOutput() { process_.closeStandardOutput(); }

  std::optional<std::string> readLine(std::chrono::milliseconds timeout = foundation::testing::PipeReader::defaultTimeout) {
    return output_.readLine(timeout);
  }
  std::string readBytes(std::size_t count) { return output_.readBytes(count); }
  std::optional<std::string> readOutputToEnd() { return output_.readToEnd(); }
  std::optional<std::string> readErrorToEnd() { return error_.readToEnd(); }

  void sendSignal(int signalNumber) {
    if (!process_.sendSignal(signalNumber)) throw std::runtime_error("signalling the child failed");
  }
  // How the child ended, or nothing while it still runs when `timeout` passes.
  std::optional<ChildTermination> waitForExit(std::chrono::milliseconds timeout = foundation::testing::PipeReader::defaultTimeout) {
    auto ended = process_.waitForExit(timeout);
    if (!ended) throw std::runtime_error(ended.error().describe());
    return *ended;
  }
  bool hasExited() { return waitForExit(std::chrono::milliseconds(0)).has_value(); }
  // The exit status of a child that exited, -1 otherwise (or when it does not end in time).
  int exitStatus() {
    const auto ended = waitForExit();
    return ended && ended->kind == ChildTermination::Kind::exited ? ended->status : -1;
  }

  // True when the signal's disposition in the child is "ignore" (from /proc).
  bool ignoresSignal(int signalNumber) const {
    const std::string status = readTestFile("/proc/" + std::to_string(pid()) + "/status");
    const auto field = status.find("SigIgn:");
    if (field == std::string::npos) throw std::runtime_error("no SigIgn in /proc status");
    const unsigned long long mask = std::stoull(status.substr(field + 7), nullptr, 16);
    return (mask >> (signalNumber - 1) & 1U) != 0;
  }

 private:
  static platform::ChildProcess spawned(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    auto child = platform::ChildProcess::spawn(argv.front(), {argv.begin() + 1, argv.end()}, environment);
    if (!child) throw std::runtime_error(child.error().describe());
    return std::move(*child);
  }

  platform::ChildProcess process_;
  foundation::testing::PipeReader output_{process_.standardOutput()};
  foundation::testing::PipeReader error_{process_.standardError()};
};

inline constexpr std::string_view initializeRequest =
    R"({"id":1,"method":"initialize","params":{"capabilities":{"experimentalApi":true,"mcpServerDovuveFormElicitation":false,"requestAttestation":false},"clientInfo":{"name":"corvane-talvo","title":"Corvane Talvo","version":"1.0"}}})"
    "\n";
inline constexpr std::string_view initializedNotification = "{\"method\":\"initialized\"}\n";

inline Json parsed(const std::optional<std::string>& line) {
  EXPECT_TRUE(line.has_value()) << "no line arrived";
  auto value = foundation::readJson(line.value_or("null"));
  EXPECT_TRUE(value.has_value()) << *line;
  return value.value_or(Json());
}

class StandInProcessTest : public ::testing::Test {
 private:
  TemporaryDirectory home_;

 protected:
  const std::filesystem::path& home() const { return home_.path(); }
  const std::filesystem::path standInDirectory = home_.path() / "stand-in";

  // The way the application launches it: fixed arguments, a complete environment naming the home.
  const std::vector<std::string> launchArguments{foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"),
                                                 "-c",
                                                 "model=\"m\"",
                                                 "--listen",
                                                 "stdio://",
                                                 "--session-source",
                                                 "app-server",
                                                 "--strict-config"};
  std::vector<std::string> launchEnvironment() const {
    return {"VADED_HOME=" + home_.path().string(), "HOME=/nonexistent", "LANG=en_US.UTF-8",
            "PATH=/usr/bin:/bin"};
  }

  std::unique_ptr<StandInChild> launch(std::optional<std::string_view> scenario = std::nullopt) {
    if (scenario) writeTestFile(standInDirectory / "scenario.json", *scenario);
    return std::make_unique<StandInChild>(launchArguments, launchEnvironment());
  }

  // The way a test starts it directly: the scenario named on the command line.
  std::unique_ptr<StandInChild> startWithScenario(std::string_view scenario) {
    writeTestFile(scenarioFile(), scenario);
    return std::make_unique<StandInChild>(
        std::vector<std::string>{foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), "--scenario",
                                 scenarioFile().string()},
        std::vector<std::string>{});
  }

  std::filesystem::path scenarioFile() const { return home_.path() / "case" / "scenario.json"; }

  static void handshake(StandInChild& child) {
    child.write(initializeRequest);
    ASSERT_TRUE(child.readLine().has_value());
    child.write(initializedNotification);
  }
};

// A test that holds conversations with the stand-in it starts (in `child_`): requests by id, the
// messages read up to the one wanted, each kept in `seen_`.
class ConversationProcessTest : public StandInProcessTest {
 protected:
  // Sends the request and gives its answer; what came before it is kept in `seen_`.
  Json ask(std::string_view method, const std::string& params) {
    child_->write(R"({"id":)" + std::to_string(++id_) + R"(,"method":")" + std::string(method) + R"(","params":)" +
                  params + "}\n");
    return readUntil([&](const Json& message) {
      return message.find("id") && *message.find("id") == Json(id_) && !message.find("method");
    });
  }

  // Reads messages, keeping each in `seen_`, up to the first that `wanted` holds of.
  Json readUntil(const std::function<bool(const Json&)>& wanted) {
    for (;;) {
      const auto line = child_->readLine();
      if (!line) {
        ADD_FAILURE() << "the stand-in said nothing more";
        return Json();
      }
      seen_.push_back(parsed(line));
      if (wanted(seen_.back())) return seen_.back();
    }
  }

  static bool isNotification(const Json& message, std::string_view method) {
    const std::string* named = message.findString("method");
    return named && *named == method && !message.find("id");
  }

  Json readNotification(std::string_view method) {
    return readUntil([&](const Json& message) { return isNotification(message, method); });
  }

  std::string startThread(const std::filesystem::path& cwd) {
    return *ask("thread/start", R"({"cwd":)" + foundation::writeJson(Json(cwd.string())).value() + "}")
                .find("result")
                ->find("thread")
                ->findString("id");
  }

  // Starts a turn with the message; its id.
  std::string startTurn(const std::string& thread, std::string_view text) {
    const Json answer =
        ask("turn/start", R"({"threadId":")" + thread + R"(","clientUserMessageId":"m-)" + std::to_string(id_) +
                              R"(","input":[{"type":"text","text":")" + std::string(text) + R"("}]})");
    return *answer.find("result")->find("turn")->findString("id");
  }

  // The agent's deltas among the messages seen so far.
  std::string streamed() const {
    std::string text;
    for (const Json& message : seen_) {
      if (isNotification(message, "item/agentMessage/delta")) text += *message.find("params")->findString("delta");
    }
    return text;
  }

  // The turn a "turn/completed" carries; null when the message is none.
  static Json turnOf(const Json& completed) {
    const Json* params = completed.find("params");
    const Json* turn = params ? params->find("turn") : nullptr;
    return turn ? *turn : Json();
  }

  std::unique_ptr<StandInChild> child_;
  std::vector<Json> seen_;
  int id_ = 10;
};

// The answer to request `id`, read past the notifications before it (their methods go to `notified`).
inline Json answerTo(StandInChild& child, int id, std::vector<std::string>* notified = nullptr) {
  for (int read = 0; read < 40; ++read) {
    const Json message = parsed(child.readLine());
    if (message.isNull()) break;
    if (const Json* answered = message.find("id"); answered && *answered == Json(id)) return message;
    if (const std::string* method = message.findString("method"); method && notified) notified->push_back(*method);
  }
  ADD_FAILURE() << "no answer to request " << id;
  return Json();
}

// The shipped scenario of that name.
inline std::string shippedScenario(std::string_view name) {
  return readTestFile(foundation::testing::buildPath("STAND_IN_SCENARIOS_DIRECTORY") + "/" + std::string(name) + ".json");
}

// What the shipped conversations answer to a message that names none of their replies.
inline std::string shippedDefaultReply() {
  std::string reply;
  const auto scenario = foundation::readJson(shippedScenario("conversations"));
  for (const Json& delta : *scenario.value().find("conversations")->find("reply")->ifArray()) reply += *delta.ifString();
  return reply;
}

}  // namespace stand_in::testing
