// What an office tools preparation's failure hands to error telemetry.
#include "app/agent_tools/failure_reporting/office_tools_failure_reporting.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace wayfern {
namespace {
namespace office_tools_reporting_tests {

struct Report {
  std::string description;
  std::string qualified;
  std::string feature;
  std::map<std::string, std::string> attributes;
  friend bool operator==(const Report&, const Report&) = default;
};

void PrintTo(const Report& report, std::ostream* out) {
  *out << report.description << " (" << report.qualified << ") @ " << report.feature;
}

std::vector<Report> reportsOf(const OfficeToolsInstallationFailure& failure) {
  std::vector<Report> reports;
  reportOfficeToolsInstallationFailure(failure, [&reports](const ReportableError& error, std::string_view feature,
                                                           std::map<std::string, std::string> attributes) {
    reports.push_back({error.description, error.debugDescription, std::string(feature), std::move(attributes)});
  });
  return reports;
}

Report reported(std::string description, std::string qualified) {
  return {std::move(description), std::move(qualified), "office_tools_install",
          {{"operation", "startInstallation(using:trigger:)"}}};
}

TEST(OfficeToolsFailureReporting, EachFailureOfARunIsReportedByItsCodeAndABusFailureInItsPlace) {
  using InstallationFailure = OfficeToolsInstallationFailure;
  const auto deadline = AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::pluginInstall, false);
  const auto unavailable = AgentRuntimeBusFailure::runtimeUnavailable();
  const struct {
    const char* name;
    InstallationFailure failure;
    std::vector<Report> expected;
  } cases[] = {
      {"an installer failure, by the installer's code and never its text",
       InstallationFailure::package(MacOSOfficeToolsFailure::download("host /home/someone unreachable")),
       {reported("downloadFailed", "Wayfern.OfficeToolsInstallationFailure.package")}},
      {"no installer", InstallationFailure::fromError(std::string("no data home")),
       {reported("preparationFailed", "Wayfern.OfficeToolsInstallationFailure.preparation")}},
      {"the skills never appeared", InstallationFailure::registrationUnconfirmed({"docx"}),
       {reported("officeSkillsNotConfirmed", "Wayfern.OfficeToolsInstallationFailure.registrationUnconfirmed")}},
      {"a registration whose bus failure the bus reports itself",
       InstallationFailure::plugin(AgentExtensionSettingsFailure::runtime(deadline)), {}},
      {"a registration that met a bus failure, reported as that failure",
       InstallationFailure::plugin(AgentExtensionSettingsFailure::runtime(unavailable)),
       {{unavailable.diagnosticCode(), reportableError(unavailable).debugDescription, "office_tools_install",
         {{"operation", "startInstallation(using:trigger:)"}}}}},
  };
  for (const auto& testCase : cases) EXPECT_EQ(reportsOf(testCase.failure), testCase.expected) << testCase.name;
}

}  // namespace office_tools_reporting_tests
}  // namespace
}  // namespace wayfern
