#include "app/agent_tools/failure_reporting/operation_failure_reporting.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent_tools/failure_reporting/extension_settings_failure_reporting.hpp"
#include "app/browser_integration/integration_status/corvane_zurirevi_browser_integration_failure.hpp"

namespace wayfern {
namespace {

struct Report {
  std::string description;
  std::string feature;
  std::map<std::string, std::string> attributes;
  friend bool operator==(const Report&, const Report&) = default;
};

void PrintTo(const Report& report, std::ostream* out) { *out << report.description << " @ " << report.feature; }

// Error telemetry is a process-wide queue: the tests look at what would be handed to it.
struct RecordingTelemetry {
  std::vector<Report> reports;
  OperationFailureRecorder recorder = [this](const ReportableError& error, std::string_view feature,
                                             std::map<std::string, std::string> attributes) {
    reports.push_back({error.description, std::string(feature), std::move(attributes)});
  };
};

template <class Failure>
std::vector<Report> reportsOf(const Failure& failure) {
  RecordingTelemetry telemetry;
  reportOperationFailure(failure, "extension_settings", "refresh", telemetry.recorder);
  return telemetry.reports;
}

Report reported(std::string description) {
  return {std::move(description), "extension_settings", {{"operation", "refresh"}}};
}

const auto kDeadline = AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::threadStart, false);
const auto kUnavailable = AgentRuntimeBusFailure::runtimeUnavailable();

TEST(OperationFailureReporting, BusFailuresFollowTheirOwnRules) {
  const std::vector<std::pair<AgentRuntimeBusFailure, bool>> cases = {
      {AgentRuntimeBusFailure::commandQueueFull(AgentRuntimeMethod::threadStart, 8), false},
      {kDeadline, false},
      {AgentRuntimeBusFailure::localWaitCancelled(AgentRuntimeMethod::threadStart, true), false},
      {AgentRuntimeBusFailure::serverRequestReplyCancelled(AgentRuntimeServerRequestMethod::toolUserInput, false), false},
      {kUnavailable, true},
  };
  for (const auto& [failure, isReported] : cases) {
    const auto reports = reportsOf(failure);
    EXPECT_EQ(reports.size(), isReported ? 1u : 0u) << foundation::caseName(failure.kind());
    if (isReported && !reports.empty()) {
      EXPECT_EQ(reports.front(), reported(failure.diagnosticCode()));
    }
  }
}

TEST(OperationFailureReporting, AWrappedBusFailureIsReportedInItsPlace) {
  struct ReportCase {
    const char* name;
    std::vector<Report> reports;
    std::vector<Report> expected;
  };
  const auto statusMismatch = AgentExtensionSettingsFailure::mcpConfigurationPostWrite(
      "server", AgentMcpConfigurationPostWriteFailure::statusMismatch("v2", true, false));
  const std::vector<ReportCase> cases = {
      {"expected bus failure inside extension settings",
       reportsOf(AgentExtensionSettingsFailure::runtime(kDeadline)), {}},
      {"reported bus failure inside extension settings",
       reportsOf(AgentExtensionSettingsFailure::runtime(kUnavailable)), {reported(kUnavailable.diagnosticCode())}},
      {"reload after a committed write",
       reportsOf(AgentExtensionSettingsFailure::mcpConfigurationPostWrite(
           "server", AgentMcpConfigurationPostWriteFailure::reload("v2", kUnavailable))),
       {reported(kUnavailable.diagnosticCode())}},
      {"status read after a committed write, expected",
       reportsOf(AgentExtensionSettingsFailure::mcpConfigurationPostWrite(
           "server", AgentMcpConfigurationPostWriteFailure::statusRead("v2", kDeadline))),
       {}},
      {"a status mismatch carries no bus failure and is reported as it is", reportsOf(statusMismatch),
       {reported(statusMismatch.code())}},
      {"memory settings over the bus", reportsOf(AgentMemorySettingsFailure::runtime(kUnavailable)),
       {reported(kUnavailable.diagnosticCode())}},
      {"memory settings otherwise", reportsOf(AgentMemorySettingsFailure::mutationUnavailable()),
       {reported(AgentMemorySettingsFailure::mutationUnavailable().diagnosticCode())}},
      {"an extension failure of its own", reportsOf(AgentExtensionSettingsFailure::selectionStale()),
       {reported(AgentExtensionSettingsFailure::selectionStale().code())}},
  };
  for (const auto& testCase : cases) EXPECT_EQ(testCase.reports, testCase.expected) << testCase.name;
}

TEST(OperationFailureReporting, TheReportNamesTheFailuresTypeAndCase) {
  ReportableError seen;
  reportOperationFailure(AgentExtensionSettingsFailure::selectionStale(), "plugin_settings", "install",
                         [&seen](const ReportableError& error, std::string_view, std::map<std::string, std::string>) {
                           seen = error;
                         });
  EXPECT_EQ(seen.debugDescription, "Wayfern.AgentExtensionSettingsFailure.selectionStale");
  EXPECT_EQ(seen.domain, "Wayfern.AgentExtensionSettingsFailure");
  EXPECT_EQ(seen.code, static_cast<std::int64_t>(AgentExtensionSettingsFailure::Case::selectionStale));
}

}  // namespace
}  // namespace wayfern
