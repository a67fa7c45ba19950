// The owned-browser worker's protocol against the real program (its test build with low limits, from the
// same build tree, so sanitised where this is): the input's lines follow the initialisation with a small
// bootstrap of the runtime's shape, whose programs may send any event. However the lines and events go,
// the worker ends with one of its statuses or by its resource limits, never otherwise; it writes only
// JSON objects of the protocol's kinds, and a data error ends with its report.
#include <signal.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "workers/owned_browser_worker/owned_worker_exit.hpp"
#include "workers/owned_browser_worker/testing/owned_browser_worker_peer.hpp"

namespace {

using workers::testing::OwnedBrowserWorkerPeer;

// Longer than the 2 s of CPU time the worker may take, on a machine that is busy.
constexpr auto kWorkerDeadline = std::chrono::seconds(8);

[[noreturn]] void violated(const std::string& property, std::string_view input, std::string_view errors) {
  std::fprintf(stderr, "%s\ninput: %.*s\nworker's standard error: %.*s\n", property.c_str(), static_cast<int>(input.size()),
               input.data(), static_cast<int>(errors.size()), errors.data());
  std::abort();
}

const std::set<std::string, std::less<>> kWrittenKinds{"ready", "hostCall", "output", "complete", "failed", "protocolError", "stopped"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view lines(reinterpret_cast<const char*>(data), size);
  OwnedBrowserWorkerPeer worker(platform::ExecutableFile(OwnedBrowserWorkerPeer::lowLimitsWorkerPath()), {});
  if (!worker.initialize(workers::testing::kTestBootstrap)) violated("the worker did not get ready", lines, worker.standardErrorToEnd());
  // A worker that ends half-way closes its input: the rest of the lines is not for it.
  (void)worker.sendBytes(lines);
  worker.process().closeStandardInput();
  // Read while it runs, so a worker that writes much never waits on a full pipe; it ends its output
  // when it ends.
  std::string last;
  while (const auto line = worker.readLineText(kWorkerDeadline)) {
    const auto parsed = foundation::readJson(*line);
    const auto* kind = parsed && parsed->ifObject() ? parsed->findString("kind") : nullptr;
    if (kind == nullptr || !kWrittenKinds.contains(*kind)) violated("the worker wrote a line of no kind it writes: " + *line, lines, "");
    last = *kind;
  }
  const auto termination = worker.waitForExit(kWorkerDeadline);
  const auto errors = worker.standardErrorToEnd();
  if (!termination) violated("the worker did not end by its deadline", lines, errors);
  using Kind = platform::ChildTermination::Kind;
  if (termination->kind == Kind::signalled) {
    // The kernel ends a worker past its CPU time; any other signal is a crash.
    if (termination->status != SIGXCPU && termination->status != SIGKILL) {
      violated("the worker ended by signal " + std::to_string(termination->status), lines, errors);
    }
    return 0;
  }
  switch (termination->status) {
    case workers::kOwnedWorkerStatusStopped:
      if (last == "protocolError") violated("a protocol error reported, yet the status says stopped", lines, errors);
      break;
    case workers::kOwnedWorkerStatusDataError:
      if (last != "protocolError" && last != "failed") violated("a data error without its report", lines, errors);
      break;
    case workers::kOwnedWorkerStatusOutputError:
    case workers::kOwnedWorkerStatusTemporaryFailure: break;
    default: violated("the worker ended with status " + std::to_string(termination->status), lines, errors);
  }
  return 0;
}
