#pragma once
// For tests: the coordinator's side of a real worker: the staged provider program started in worker mode
// with its pipes and LANG alone in its environment, spoken to in little-endian frames of at most 1 MiB.
// Every read has a deadline.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/framing/length_prefixed_frames.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "libs/program_runtime/worker/testing/worker_process_peer.hpp"

namespace browser_provider::worker_testing {

class BrowserProgramWorkerPeer : public program_runtime::testing::WorkerProcessPeer {
 public:
  static constexpr foundation::FrameFormat kFormat{foundation::FrameByteOrder::littleEndian, 1'048'576};

  static const std::string& providerPath() {
    return foundation::testing::buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER");
  }

  BrowserProgramWorkerPeer()
      : program_runtime::testing::WorkerProcessPeer(providerPath(), {"--browser-program-worker-v1"}),
        output_(process().standardOutput()) {}

  bool sendBody(std::string_view body) {
    auto frame = foundation::lengthPrefixedFrame(body, kFormat);
    return frame && sendBytes(*frame);
  }

  bool send(const foundation::Json& frame) { return sendBody(foundation::writeJson(frame).value()); }

  bool execute(std::string_view code) {
    return send(foundation::JsonObject{{"kind", "worker:execute"}, {"code", std::string(code)}});
  }

  // The next frame's value; nothing at the end of the output, at the deadline, or for a broken frame.
  std::optional<foundation::Json> readFrame(std::chrono::milliseconds timeout = kDefaultTimeout) {
    const auto header = output_.readBytes(foundation::kFrameLengthBytes, timeout);
    const auto length = foundation::decodeFrameLength(header, kFormat);
    if (!length) return std::nullopt;
    const auto body = output_.readBytes(*length, timeout);
    if (body.size() != *length) return std::nullopt;
    auto value = foundation::readJson(body);
    return value ? std::optional(std::move(*value)) : std::nullopt;
  }

  // The next "worker:browserCall" frame, answered with `result`.
  bool answerNextCall(const foundation::Json& result) {
    auto call = readFrame();
    if (!call || call->findString("kind") == nullptr || *call->findString("kind") != "worker:browserCall") return false;
    return send(succeeded(*call->findString("requestId"), result));
  }

  static foundation::Json succeeded(std::string_view requestId, foundation::Json result) {
    return foundation::JsonObject{{"kind", "worker:browserResult"},
                                  {"requestId", std::string(requestId)},
                                  {"succeeded", true},
                                  {"result", std::move(result)}};
  }

  static foundation::Json failed(std::string_view requestId, std::string_view failure, foundation::Json evidence) {
    return foundation::JsonObject{{"kind", "worker:browserResult"},
                                  {"requestId", std::string(requestId)},
                                  {"succeeded", false},
                                  {"failure", std::string(failure)},
                                  {"evidence", std::move(evidence)}};
  }

  std::string standardErrorToEnd() {
    return foundation::testing::PipeReader(process().standardError()).readToEnd().value_or("(no end)");
  }

 private:
  foundation::testing::PipeReader output_;
};

}  // namespace browser_provider::worker_testing
