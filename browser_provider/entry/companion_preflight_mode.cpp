#include "browser_provider/entry/companion_preflight_mode.hpp"

#include <chrono>

#include "browser_provider/entry/provider_failure_report.hpp"
#include "browser_provider/entry/provider_source_targeting.hpp"
#include "browser_provider/service/core/connected_browser_service.hpp"
#include "browser_provider/targeting/preflight/companion_preflight_report.hpp"
#include "browser_provider/targeting/turn_source/browser_companion_turn_source_decoding.hpp"
#include "foundation/files/write_all.hpp"
#if CT_BROWSER_DEVELOPMENT_SWITCHES
#include "browser_provider/targeting/development_window_context/development_window_context.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#endif

namespace browser_provider {
namespace {

constexpr int kReportedFailure = 1;

// The report of one run and whether it was the preflight's own.
struct PreflightReport {
  BrowserProgramJSONValue value;
  bool succeeded = false;
};

PreflightReport failed(const BrowserProgramFailure& failure) { return {failure.evidenceJSON(), false}; }
PreflightReport inputInvalid() { return {companionPreflightInputInvalidReport(), false}; }

PreflightReport preflight(const BrowserProviderComposition& composition, int input) {
  auto value = readCompanionPreflightInput(input);
  if (!value) {
    if (const auto* failure = std::get_if<BrowserProgramFailure>(&value.error())) return failed(*failure);
    return inputInvalid();
  }
  const auto source = decodeBrowserCompanionTurnSource(*value);
  if (!source) return inputInvalid();
  auto settings = preflightBrowserServiceSettings(composition.environment);
  if (!settings) return failed(settings.error());
  settings->applicationIdentityCheck = composition.workerLaunch.identityCheck;
  const auto service = std::dynamic_pointer_cast<ConnectedBrowserService>(composition.makeBrowserService(*settings));
  if (!service) return failed(BrowserProgramFailure::browserMethodUnavailable("companionPreflight"));
  auto targeting = makeSourceTargetResolution(*settings, settings->applicationIdentityCheck, composition.environment);
  targeting->attach(service->connectionCache());
  auto report = targeting->verifyCompanionConnection(*source);
  service->tearDown();
  if (!report) return failed(report.error());
  return {std::move(*report), true};
}

}  // namespace

BrowserProviderModes::ReportedOutcome runCompanionBrowserPreflight(const BrowserProviderComposition& composition,
                                                                   int input, int output) {
  PreflightReport report;
  try {
    report = preflight(composition, input);
  } catch (const std::exception&) {
    report = inputInvalid();
  }
  auto encoded = encodeCompanionPreflightReport(report.value);
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  encoded->push_back('\n');
  if (auto written = foundation::writeAll(output, *encoded); !written) {
    return std::unexpected(BrowserProgramFailure::socketOperationFailed("write-companion-preflight", written.error()));
  }
  return report.succeeded ? 0 : kReportedFailure;
}

BrowserProviderModes::ReportedOutcome runDevelopmentWindowContextMode(const platform::Environment& environment,
                                                                      std::span<const std::string> arguments,
                                                                      int output, int error) {
  std::optional<int> status;
#if CT_BROWSER_DEVELOPMENT_SWITCHES
  using namespace std::chrono_literals;
  std::shared_ptr<platform::X11Desktop> desktop;
  if (const auto display = environment.value("DISPLAY"); display && !display->empty()) {
    if (auto opened = platform::X11Desktop::open({*display, 2s, nullptr, nullptr, {"", "", std::nullopt}})) {
      desktop = std::move(*opened);
    }
  }
  std::optional<BrowserDevelopmentLiveDesktop> live;
  if (desktop) live.emplace(*desktop);
  status = runDevelopmentWindowContextCommand(
      arguments, environment.value("CORVANE_TALVO_BROWSER_DEVELOPMENT_WINDOW_CONTEXT_DIRECTORY"),
      live ? &*live : nullptr, output);
#else
  (void)environment, (void)arguments, (void)output;
#endif
  if (status) return *status;
  (void)foundation::writeAll(error, kUnknownFailureLine);  // nowhere left to report to when it fails
  return kReportedFailure;
}

}  // namespace browser_provider
