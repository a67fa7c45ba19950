#pragma once
// For tests: a BrowserProgramMCPServer on its own thread, its input and output real pipes, and a runner
// the test scripts in place of the worker coordinator (no process boundary lies between the two), or the
// runner a test gives.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "browser_provider/approvals/upload/browser_upload_test_support.hpp"
#include "browser_provider/mcp/browser_program_mcp_server.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/testing/pipe_reader.hpp"

namespace browser_provider::mcp_testing {

class ScriptedRunner : public BrowserProgramRunner {
 public:
  using Script = std::function<std::expected<BrowserProgramRunResult, BrowserProgramFailure>(
      std::string_view code, const BrowserProgramToolCallContext& context, const BrowserProgramRunHandlers& handlers)>;

  std::expected<BrowserProgramRunResult, BrowserProgramFailure> run(std::string_view code,
                                                                    const BrowserProgramToolCallContext& context,
                                                                    const BrowserProgramRunHandlers& handlers) override {
    ++runs;
    if (!script) return BrowserProgramRunResult{foundation::Json(std::string(code)), {}};
    return script(code, context, handlers);
  }

  Script script;  // by default a program's value is its own text
  int runs = 0;
};

inline std::string callLine(std::string_view id, std::string_view code, std::string_view threadID = "thread-1") {
  std::string thread(threadID);
  return R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"method":"tools/call","params":{"name":"run_browser",)" +
         R"("arguments":{"code":")" + std::string(code) + R"("},"_meta":{"callId":"call-1","progressToken":3,)" +
         R"("threadId":")" + thread + R"(","x-vaded-turn-metadata":{"session_id":")" + thread +
         R"(","thread_id":")" + thread + R"(","turn_id":"turn-1"}}}})";
}

inline std::string initializeLine(bool forms) {
  return std::string(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)") +
         (forms ? R"("capabilities":{"elicitation":{"form":{}}}}})" : R"("capabilities":{"elicitation":{}}}})");
}

class MCPServerHarness {
 public:
  // The server runs its programs with `programs`, or with the scripted `runner` when none is given.
  explicit MCPServerHarness(BrowserProgramRunner* programs = nullptr) {
    int input[2];
    int output[2];
    EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
    inputRead_ = foundation::UniqueDescriptor(input[0]);
    inputWrite_ = foundation::UniqueDescriptor(input[1]);
    outputRead_ = foundation::UniqueDescriptor(output[0]);
    outputWrite_ = foundation::UniqueDescriptor(output[1]);
    reader_.emplace(outputRead_.get());
    stdio_ = std::move(BrowserProgramMCPStdio::make(inputRead_.get(), outputWrite_.get()).value());
    server_.emplace(*stdio_, programs != nullptr ? *programs : runner, authorizations_);
  }
  ~MCPServerHarness() {
    if (thread_.joinable()) {
      closeInput();
      thread_.join();
    }
  }

  void start() {
    thread_ = std::thread([this] { outcome_ = server_->run(); });
  }
  // Initialized and ready, the initialize answer read.
  void startReady(bool forms = true) {
    start();
    send(initializeLine(forms));
    EXPECT_TRUE(next().has_value());
    send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  }

  void send(std::string_view line) {
    ASSERT_TRUE(foundation::writeAll(inputWrite_.get(), std::string(line) + "\n").has_value());
  }
  void closeInput() {
    if (inputWrite_.isOpen()) inputWrite_.close();
  }
  std::optional<std::string> next(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return reader_->readLine(timeout);
  }
  // The server's result once the input is closed.
  std::expected<void, BrowserProgramFailure> finish() {
    closeInput();
    thread_.join();
    return outcome_;
  }
  // Whatever else the server wrote, up to the end of its output, once it has finished.
  std::string rest() {
    outputWrite_.close();
    return reader_->readToEnd().value_or("(unread)");
  }

  BrowserProgramMCPServer& server() { return *server_; }
  const BrowserFileAuthorizations& authorizations() const { return authorizations_; }

  ScriptedRunner runner;

 private:
  foundation::UniqueDescriptor inputRead_;
  foundation::UniqueDescriptor inputWrite_;
  foundation::UniqueDescriptor outputRead_;
  foundation::UniqueDescriptor outputWrite_;
  std::optional<foundation::testing::PipeReader> reader_;
  std::unique_ptr<BrowserProgramMCPStdio> stdio_;
  upload_testing::UploadFolder uploadFolder_;
  BrowserFileAuthorizations authorizations_ = uploadFolder_.authorizations();
  std::optional<BrowserProgramMCPServer> server_;
  std::thread thread_;
  std::expected<void, BrowserProgramFailure> outcome_;
};

}  // namespace browser_provider::mcp_testing
