#pragma once
// For tests: the host's side of a real computer-program worker process, started as the host starts it
// (no arguments, LANG and a sanitized build's settings alone in the environment, two pipes) and spoken
// to in frames. Every read has a deadline.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "libs/program_runtime/wire/computer_program_wire.hpp"
#include "libs/program_runtime/worker/testing/worker_process_peer.hpp"
#include "platform/child_process.hpp"

namespace workers::testing {

class ComputerProgramWorkerPeer : public program_runtime::testing::WorkerProcessPeer {
 public:
  static const std::string& workerPath() { return foundation::testing::buildPath("CT_COMPUTER_PROGRAM_WORKER"); }

  ComputerProgramWorkerPeer() : ComputerProgramWorkerPeer(workerPath(), {}) {}
  // Through another program that ends by running the worker (a shell that opens descriptors first, say).
  ComputerProgramWorkerPeer(const platform::ExecutableFile& program, const std::vector<std::string>& arguments)
      : program_runtime::testing::WorkerProcessPeer(program, arguments) {}

  // The raw bytes of the next frame (header and body), or what arrived before the end or the deadline.
  std::string readFrameBytes(std::chrono::milliseconds timeout = kDefaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (raw_.size() < program_runtime::ComputerProgramWire::kHeaderBytes && readMore(deadline)) {
    }
    if (raw_.size() < program_runtime::ComputerProgramWire::kHeaderBytes) return std::exchange(raw_, {});
    const auto length = program_runtime::ComputerProgramWire::decodeLength(std::string_view(raw_).substr(0, 4)).value_or(0);
    while (raw_.size() < 4 + length && readMore(deadline)) {
    }
    const auto take = std::min<std::size_t>(raw_.size(), 4 + length);
    std::string frame = raw_.substr(0, take);
    raw_.erase(0, take);
    return frame;
  }

  std::optional<foundation::JsonObject> readFrame(std::chrono::milliseconds timeout = kDefaultTimeout) {
    const auto bytes = readFrameBytes(timeout);
    if (bytes.size() <= program_runtime::ComputerProgramWire::kHeaderBytes) return std::nullopt;
    auto frame = program_runtime::ComputerProgramWire::decodeFrameBody(std::string_view(bytes).substr(4));
    if (!frame) return std::nullopt;
    return std::move(*frame);
  }

  // The ready frame, checked byte for byte.
  bool readReady() {
    return readFrameBytes() == std::string("\0\0\0\x1c", 4) + R"({"kind":"ready","version":1})";
  }

  bool send(const foundation::JsonObject& frame) {
    auto bytes = program_runtime::ComputerProgramWire::encodeFrame(frame);
    return bytes && sendBytes(*bytes);
  }

  bool execute(std::string_view cell, std::string_view code) {
    return send({{"kind", "execute"}, {"cell", std::string(cell)}, {"code", std::string(code)}});
  }

  // The answer the host gives a "native" frame: success and value, with no window binding, no texts.
  static foundation::JsonObject resultFor(const foundation::JsonObject& native, bool success, foundation::Json value,
                                          foundation::Json windowBinding = nullptr) {
    return {{"kind", "result"}, {"cell", *native.at("cell").ifString()}, {"id", native.at("id")},
            {"success", success}, {"value", std::move(value)}, {"stateText", nullptr},
            {"accessibilityText", nullptr}, {"imageBase64", nullptr}, {"windowBinding", std::move(windowBinding)},
            {"applicationInstructions", nullptr}, {"emittedTexts", foundation::JsonArray{}},
            {"remainingTextOutputBytes", 120832}, {"remainingOutputItems", 126}};
  }

  using NativeAnswer = std::function<std::optional<foundation::JsonObject>(const foundation::JsonObject& native)>;

  // Runs one cell: every frame it sends up to and including "complete"; each "native" frame is answered
  // by `answer` (nothing: left unanswered). Stops early when the worker ends or the deadline passes.
  std::vector<foundation::JsonObject> runCell(std::string_view cell, std::string_view code, const NativeAnswer& answer = {},
                                              std::chrono::milliseconds timeout = kDefaultTimeout) {
    std::vector<foundation::JsonObject> frames;
    if (!execute(cell, code)) return frames;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      auto frame = readFrame(std::max(left, std::chrono::milliseconds(1)));
      if (!frame) return frames;
      frames.push_back(*frame);
      const auto* kind = frame->at("kind").ifString();
      if (*kind == "complete") return frames;
      if (*kind == "native" && answer) {
        if (auto result = answer(*frame)) send(*result);
      }
    }
  }

 private:
  bool readMore(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd output{process().standardOutput(), POLLIN, 0};
    if (::poll(&output, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[65536];
    const auto got = ::read(process().standardOutput(), buffer, sizeof buffer);
    if (got <= 0) return false;
    raw_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  std::string raw_;
};

// The worker's exit statuses.
inline constexpr platform::ChildTermination kExitedNormally{platform::ChildTermination::Kind::exited, 0};
inline constexpr platform::ChildTermination kExitedWithFailure{platform::ChildTermination::Kind::exited, 1};
inline constexpr platform::ChildTermination kExitedWithSendFailure{platform::ChildTermination::Kind::exited, 2};

inline std::string textOf(const foundation::JsonObject& frame, std::string_view key) {
  const auto* text = foundation::findString(frame, key);
  return text == nullptr ? std::string() : *text;
}

}  // namespace workers::testing
