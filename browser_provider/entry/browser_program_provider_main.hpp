#pragma once
// The provider's entry: picks the mode from the exact command line, runs it, and reports a failure that
// ends the process (status 1 after a line on standard error; a program worker's own failure is one frame
// on standard output and status 0). The modes are given by the caller, so the program composes the real
// ones and a test composes others around the same entry.
#include <functional>
#include <span>
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

struct BrowserProviderModes {
  using Outcome = std::expected<void, BrowserProgramFailure>;
  // A mode that prints its own report, failures included: the exit status it ends with.
  using ReportedOutcome = std::expected<int, BrowserProgramFailure>;
  std::function<Outcome()> mcpServer;
  std::function<Outcome()> connectionBroker;
  std::function<Outcome()> programWorker;
  std::function<ReportedOutcome()> companionPreflight;
  std::function<ReportedOutcome(std::span<const std::string> commandArguments)> developmentWindowContext;
};

// `arguments` are those after the program path; the failure line goes to `standardError`, the worker's
// failure frame to `standardOutput`. Returns the exit status.
int browserProgramProviderMain(std::span<const std::string> arguments, const BrowserProviderModes& modes,
                               int standardOutput, int standardError);

}  // namespace browser_provider
