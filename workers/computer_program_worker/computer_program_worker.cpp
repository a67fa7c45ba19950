#include "workers/computer_program_worker/computer_program_worker.hpp"

#include <unistd.h>

#include <cmath>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "foundation/json/json_text.hpp"
#include "libs/javascript_engine/javascript_context.hpp"
#include "libs/javascript_engine/script_timer_table.hpp"
#include "libs/program_runtime/wire/computer_program_wire.hpp"
#include "libs/program_runtime/worker/frame_pipe.hpp"

namespace workers {
namespace {

using javascript_engine::JavaScriptContext;
using javascript_engine::JavaScriptValue;
using javascript_engine::ScriptTimerTable;

constexpr int kStatusFailure = 1;
constexpr int kStatusSendFailure = 2;
constexpr std::string_view kKernelSourceName = "corvane-talvo:computer-kernel";
constexpr std::string_view kHideEntryPoints = "delete globalThis.__computerExecute; delete globalThis.__computerReceive;";

// The kernel's frames: any failure ends the process at once, before anything else is read or written.
void sendKernelFrame(JavaScriptContext& context, int output, const JavaScriptValue& text) {
  auto body = context.utf8Text(text);
  if (!body) ::_exit(kStatusSendFailure);
  auto frame = program_runtime::ComputerProgramWire::decodeFrameBody(*body);
  if (!frame) ::_exit(kStatusSendFailure);
  auto encoded = program_runtime::ComputerProgramWire::encodeFrameBody(*frame);
  if (!encoded || !program_runtime::writeFrame(output, *encoded)) ::_exit(kStatusSendFailure);
}

void installNatives(JavaScriptContext& context, ScriptTimerTable& timers, int output) {
  context.defineFunction("__computerSend", [&context, output](std::span<const JavaScriptValue> arguments) {
    sendKernelFrame(context, output, arguments.empty() ? context.undefined() : arguments[0]);
    return JavaScriptValue();
  });
  context.defineFunction("__computerScheduleTimer", [&context, &timers](std::span<const JavaScriptValue> arguments) {
    std::int64_t identifier = 0;
    if (arguments.size() >= 2 && arguments[1].isNumber()) identifier = timers.schedule(arguments[0], arguments[1].toNumber());
    return context.number(static_cast<double>(identifier));
  });
  context.defineFunction("__computerCancelTimer", [&timers](std::span<const JavaScriptValue> arguments) {
    if (!arguments.empty() && arguments[0].isNumber()) {
      const double identifier = arguments[0].toNumber();
      if (std::isfinite(identifier) && identifier == std::trunc(identifier) &&
          std::fabs(identifier) <= static_cast<double>(ScriptTimerTable::kLargestIdentifier)) {
        timers.cancel(static_cast<std::int64_t>(identifier));
      }
    }
    return JavaScriptValue();
  });
  context.defineFunction("__computerClearTimers", [&timers](std::span<const JavaScriptValue>) {
    timers.clear();
    return JavaScriptValue();
  });
}

using program_runtime::ComputerProgramWire::Failure;
using Outcome = std::expected<void, Failure>;

Outcome succeeded() { return {}; }
Outcome failed(Failure failure) { return std::unexpected(failure); }

// A call into the kernel that leaves an exception behind is a kernel failure.
Outcome kernelCall(JavaScriptContext& context, const JavaScriptValue& function, std::span<const JavaScriptValue> arguments) {
  return context.call(function, arguments) ? succeeded() : failed(Failure::invalidProgram);
}

class WorkerLoop {
 public:
  WorkerLoop(const ComputerProgramWorkerSetup& setup, JavaScriptContext& context, ScriptTimerTable& timers,
             JavaScriptValue execute, JavaScriptValue receive)
      : setup_(setup), context_(context), timers_(timers), execute_(std::move(execute)), receive_(std::move(receive)) {}

  // Returns at the end of the input; a failure otherwise.
  Outcome run() {
    for (;;) {
      if (auto fired = fireDueTimers(); !fired) return fired;
      switch (program_runtime::waitForInput(setup_.input, timers_.wait())) {
        case program_runtime::InputWait::timedOut:
        case program_runtime::InputWait::interrupted: continue;
        case program_runtime::InputWait::failed: return failed(Failure::invalidFrame);
        case program_runtime::InputWait::readable: break;
      }
      auto body = program_runtime::readFrameBody(setup_.input);
      if (!body) return failed(Failure::invalidFrame);
      if (!*body) return succeeded();
      if (auto handled = handleFrame(**body); !handled) return handled;
    }
  }

 private:
  Outcome fireDueTimers() {
    for (const auto identifier : timers_.dueIdentifiers()) {
      auto callback = timers_.take(identifier);
      if (!callback) continue;
      if (auto called = kernelCall(context_, *callback, {}); !called) return called;
    }
    return succeeded();
  }

  // A body that is not JSON ends the worker as a broken frame does.
  Outcome handleFrame(std::string_view body) {
    auto frame = program_runtime::ComputerProgramWire::decodeFrameBody(body);
    if (!frame) return failed(Failure::invalidFrame);
    const auto* kind = foundation::findString(*frame, "kind");
    if (kind == nullptr) return failed(Failure::invalidFrame);
    if (*kind == "execute") return executeCell(*frame);
    if (*kind == "result") return deliverResult(*frame);
    return failed(Failure::invalidFrame);
  }

  Outcome executeCell(const foundation::JsonObject& frame) {
    const auto* cell = foundation::findString(frame, "cell");
    const auto* code = foundation::findString(frame, "code");
    if (cell == nullptr || code == nullptr) return failed(Failure::invalidFrame);
    if (!setup_.installCellLimit()) return failed(Failure::resourceLimitUnavailable);
    auto cellText = context_.string(*cell);
    auto codeText = context_.string(*code);
    if (!cellText || !codeText) return failed(Failure::invalidFrame);
    const JavaScriptValue arguments[] = {std::move(*cellText), std::move(*codeText)};
    return kernelCall(context_, execute_, arguments);
  }

  Outcome deliverResult(const foundation::JsonObject& frame) {
    auto text = foundation::writeJson(foundation::Json(frame));
    if (!text) return failed(Failure::invalidFrame);
    auto value = context_.string(*text);
    if (!value) return failed(Failure::invalidFrame);
    const JavaScriptValue arguments[] = {std::move(*value)};
    return kernelCall(context_, receive_, arguments);
  }

  const ComputerProgramWorkerSetup& setup_;
  JavaScriptContext& context_;
  ScriptTimerTable& timers_;
  JavaScriptValue execute_;
  JavaScriptValue receive_;
};

Outcome startAndRun(const ComputerProgramWorkerSetup& setup) {
  auto context = JavaScriptContext::create();
  if (!context) return failed(Failure::contextUnavailable);
  ScriptTimerTable timers(*setup.clock);
  installNatives(*context, timers, setup.output);
  if (!context->evaluate(setup.kernelText, kKernelSourceName)) return failed(Failure::invalidProgram);
  auto execute = context->global("__computerExecute");
  auto receive = context->global("__computerReceive");
  if (!execute.isFunction() || !receive.isFunction()) return failed(Failure::invalidProgram);
  if (!context->evaluate(kHideEntryPoints, kKernelSourceName)) return failed(Failure::invalidProgram);
  // Nothing is read before the ready frame is out; a ready frame that cannot be written ends the worker
  // as a broken pipe would.
  auto ready = program_runtime::ComputerProgramWire::encodeFrameBody(foundation::JsonObject{{"kind", "ready"}, {"version", 1}});
  if (!ready || !program_runtime::writeFrame(setup.output, *ready)) return failed(Failure::invalidFrame);
  return WorkerLoop(setup, *context, timers, std::move(execute), std::move(receive)).run();
}

}  // namespace

int runComputerProgramWorker(const ComputerProgramWorkerSetup& setup) {
  // Every failure ends the worker the same way: the host sees the status and the end of the pipe.
  return startAndRun(setup) ? 0 : kStatusFailure;
}

}  // namespace workers
