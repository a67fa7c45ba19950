#include "browser_provider/runtime/worker/browser_program_worker.hpp"

#include <unistd.h>

#include <string>
#include <utility>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/runtime/prelude/browser_program_script.hpp"
#include "browser_provider/runtime/worker/browser_program_worker_bridge.hpp"
#include "libs/javascript_engine/javascript_context.hpp"
#include "libs/program_runtime/worker/worker_process_limits.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kScriptName = "corvane-talvo:browser-program";

}  // namespace

BrowserProgramWorkerSetup standardBrowserProgramWorkerSetup() {
  return {STDIN_FILENO, STDOUT_FILENO, [] { return program_runtime::limitCpuSeconds(kWorkerCpuSeconds); }};
}

std::expected<void, BrowserProgramWorkerFailure> runBrowserProgramWorker(const BrowserProgramWorkerSetup& setup) {
  if (auto limited = setup.limitCpuTime(); !limited) {
    return workerFailedWith(BrowserProgramFailure::socketOperationFailed("worker-cpu-limit", limited.error()));
  }
  auto frame = readFrame(setup.input, kWorkerFrameBytes, BrowserProgramResource::workerFrameBytes);
  if (!frame) return std::unexpected(frame.error());
  const auto* envelope = frame->ifObject();
  const auto* kind = envelope ? foundation::findString(*envelope, "kind") : nullptr;
  const auto* code = envelope ? foundation::findString(*envelope, "code") : nullptr;
  if (kind == nullptr || *kind != "worker:execute" || code == nullptr || code->size() > kWorkerProgramBytes) {
    return workerFailedWith(BrowserProgramFailure::workerProtocolViolation("invalid execution invocation"));
  }
  return evaluateBrowserProgram(*code, setup.input, setup.output);
}

std::expected<void, BrowserProgramWorkerFailure> evaluateBrowserProgram(std::string_view programSource, int input,
                                                                        int output) {
  auto context = javascript_engine::JavaScriptContext::create();
  if (!context) return workerFailedWith(BrowserProgramFailure::workerEvaluationFailed("context-creation-failed"));
  BrowserProgramWorkerBridge bridge(*context, input, output);
  // A syntax error anywhere in the script, or an exception while the prelude ran; the program's own
  // errors reach the worker through the failure global.
  if (auto evaluated = context->evaluate(makeBrowserProgramScript(programSource), kScriptName); !evaluated) {
    return workerFailedWith(BrowserProgramFailure::workerEvaluationFailed(evaluated.error().text()));
  }
  return bridge.awaitProgramEnd();
}

}  // namespace browser_provider
