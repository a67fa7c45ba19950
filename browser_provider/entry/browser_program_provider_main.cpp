#include "browser_provider/entry/browser_program_provider_main.hpp"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string_view>

#include "browser_provider/entry/provider_failure_report.hpp"
#include "browser_provider/entry/provider_mode.hpp"
#include "browser_provider/frames/browser_program_frames.hpp"

namespace browser_provider {
namespace {

constexpr int kFailed = 1;

void writeLine(int descriptor, std::string_view line) {
  while (!line.empty()) {
    const auto written = ::write(descriptor, line.data(), line.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere left to report to
    line.remove_prefix(static_cast<std::size_t>(written));
  }
}

BrowserProviderModes::ReportedOutcome statusOf(BrowserProviderModes::Outcome outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return 0;
}

BrowserProviderModes::ReportedOutcome runMode(const BrowserProviderModeSelection& selection,
                                              const BrowserProviderModes& modes) {
  switch (selection.mode) {
    case BrowserProviderMode::mcpServer:
      return statusOf(modes.mcpServer());
    case BrowserProviderMode::connectionBroker:
      return statusOf(modes.connectionBroker());
    case BrowserProviderMode::programWorker:
      return statusOf(modes.programWorker());
    case BrowserProviderMode::companionPreflight:
      return modes.companionPreflight();
    case BrowserProviderMode::developmentWindowContext:
      return modes.developmentWindowContext(selection.commandArguments);
  }
  return std::unexpected(BrowserProgramFailure::invalidArguments());
}

int reportFailure(const BrowserProgramFailure& failure, std::span<const std::string> arguments, int standardError) {
  const bool brokerMode = !arguments.empty() && arguments.front() == "--browser-connection-broker-v1";
  writeLine(standardError, providerFailureLine(failure, brokerMode));
  return kFailed;
}

}  // namespace

int browserProgramProviderMain(std::span<const std::string> arguments, const BrowserProviderModes& modes,
                               int standardOutput, int standardError) {
  try {
    const auto selection = selectBrowserProviderMode(arguments);
    if (!selection) return reportFailure(BrowserProgramFailure::invalidArguments(), arguments, standardError);
    auto outcome = runMode(*selection, modes);
    if (outcome) return *outcome;
    if (selection->mode != BrowserProviderMode::programWorker) {
      return reportFailure(outcome.error(), arguments, standardError);
    }
    // The worker's parent reads its failure from the frame; only an unwritable frame is a process failure.
    auto written = writeFrame(workerFailedFrame(outcome.error()), standardOutput, kWorkerFrameBytes,
                              BrowserProgramResource::workerFrameBytes);
    return written ? 0 : reportFailure(written.error(), arguments, standardError);
  } catch (...) {
    writeLine(standardError, kUnknownFailureLine);
    return kFailed;
  }
}

}  // namespace browser_provider
