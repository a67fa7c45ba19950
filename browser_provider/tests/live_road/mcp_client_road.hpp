#pragma once
// For the end-to-end tests: the stand-in MCP client starts the staged provider, plays a script of
// "run_browser" calls and answers the approval forms they ask for, while the provider's programs reach
// chromium with the stand-in extension through the real broker and native host. What a test reads is what
// the client printed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/sanitizer_environment.hpp"

namespace browser_provider::live_road {

inline std::string text(const Json& value) { return foundation::writeJson(value).value_or("<no JSON text>"); }

// A program written over several lines for reading, sent as the one line a script step takes.
inline std::string oneLine(std::string_view program) {
  std::string line;
  for (const char character : program) line += character == '\n' ? ' ' : character;
  return line;
}

// What the client printed for one script: its lines, and the tool results by request id.
struct Played {
  std::vector<std::string> lines;

  // The answer's "result" of request `id`, or null when the client printed none.
  Json result(int id) const {
    const std::string prefix = R"(line {"id":)" + std::to_string(id) + ",";
    for (const auto& line : lines) {
      if (!line.starts_with(prefix)) continue;
      auto answer = foundation::readJson(std::string_view(line).substr(5));
      if (!answer || answer->find("result") == nullptr) return nullptr;
      return *answer->find("result");
    }
    return nullptr;
  }
  // What the program of request `id` returned; fails the test when the call failed.
  Json value(int id) const {
    const Json answer = result(id);
    const auto* failed = answer.find("isError");
    EXPECT_TRUE(failed != nullptr && *failed == Json(false)) << "request " << id << ": " << all();
    const auto* value = answer.find("structuredContent");
    return value == nullptr ? Json(nullptr) : *value;
  }
  std::string all() const {
    std::string joined;
    for (const auto& line : lines) joined += line + "\n";
    return joined;
  }
};

class McpClientRoad : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    // The programs need the connection the extension's host published to the broker.
    startBrokerWithItsConnection(client_, record_);
  }
  void TearDown() override {
    if (client_) client_->disconnect();
    client_.reset();
    LiveRoadFixture::TearDown();
  }

  // The client run on `script` against the package's provider, its environment with `more`.
  Played play(const std::string& script, const std::vector<std::string>& more = {}) const {
    const auto file = root_.path() / "script.txt";
    std::ofstream(file) << script;
    auto environment = providerEnvironment();
    environment.insert(environment.end(), more.begin(), more.end());
    auto run = platform::ChildProcess::spawn(platform::ExecutableFile(buildPath("CT_STAND_IN_MCP_CLIENT")),
                                             {file.string(), package_->provider.string()},
                                             platform::withSanitizerEnvironment(environment))
                   .value();
    run.closeStandardInput();
    foundation::testing::PipeReader output(run.standardOutput());
    const std::string printed = output.readToEnd(240s).value_or("<no end>");
    Played played;
    std::istringstream split(printed);
    for (std::string line; std::getline(split, line);) played.lines.push_back(line);
    EXPECT_EQ(run.waitForExit(foundation::testing::kWaitLimit),
              (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}))
        << printed;
    return played;
  }

  // The script that starts a session, runs `steps` and ends it.
  static std::string session(const std::string& steps) {
    return "initialize forms 1\nread\ninitialized\n" + steps + "close\nend\n";
  }
  // One call; `approvals` are the form steps it takes before its answer.
  static std::string call(int id, std::string_view program, std::string_view approvals = "") {
    return "call " + std::to_string(id) + " " + oneLine(program) + "\n" + std::string(approvals) + "read\n";
  }

  std::string page(std::string_view path) const { return pages_->url(stand_ins::kFixtureSiteA, path); }

  // A tab the person opens on `path`, once it shows the page.
  std::int64_t openTab(std::string_view path) const {
    int dispatched = 0;
    const auto created =
        brokerCall(*client_, target(), "tabs", "create", {JsonObject{{"url", page(path)}}}, dispatched);
    EXPECT_TRUE(created.result) << created.errorCode;
    const auto shown = brokerTabShowing(*client_, target(), page(path));
    EXPECT_TRUE(shown) << "no tab shows " << path;
    return shown.value_or(0);
  }

  BrowserConnectionBrokerTarget target() const { return {record_.browserInstanceID, record_.connectionID}; }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
};

// The program prelude: `c`, the one connection's target, and `attempt`, a call's value or its failure's
// code and evidence.
inline constexpr std::string_view kPrelude = R"(
const listed = await browser.instances.list({});
const c = {browserInstanceId: listed.instances[0].browserInstanceId, connectionId: listed.instances[0].connectionId};
const attempt = async (call) => {
  try { return await call(); } catch (error) { return {failed: error.message, evidence: error.evidence}; }
};
)";

inline std::string program(std::string_view body) { return std::string(kPrelude) + std::string(body); }

}  // namespace browser_provider::live_road
