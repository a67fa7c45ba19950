#include "browser_provider/entry/provider_source_targeting.hpp"

#include <chrono>
#include <mutex>

#include "browser_provider/targeting/installation/corvane_zurirevi_extension.hpp"
#include "browser_provider/targeting/installation/turn_source_installation_inspection.hpp"
#include "browser_provider/targeting/native_window/chrome_identity_policy.hpp"
#include "browser_provider/targeting/turn_source/turn_source_app_peer_validator.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#if CT_BROWSER_DEVELOPMENT_SWITCHES
#include "browser_provider/targeting/development_window_context/development_window_context.hpp"
#endif

namespace browser_provider {
namespace {

using namespace std::chrono_literals;

// The X server of the environment's DISPLAY, opened once it is first needed.
class ProviderDesktop {
 public:
  explicit ProviderDesktop(std::optional<std::string> display) : display_(std::move(display)) {}

  std::shared_ptr<platform::X11Desktop> get() {
    const std::lock_guard held(lock_);
    if (desktop_ || !display_ || display_->empty()) return desktop_;
    auto opened = platform::X11Desktop::open({*display_, 2s, nullptr, nullptr, {"", "", std::nullopt}});
    if (opened) desktop_ = std::move(*opened);
    return desktop_;
  }

 private:
  std::mutex lock_;
  std::optional<std::string> display_;
  std::shared_ptr<platform::X11Desktop> desktop_;
};

// A peer check for a provider composed without the package's manifest: nobody is the application.
class RefusingPeerValidator final : public BrowserTurnSourceAppPeerValidating {
 public:
  std::expected<void, BrowserTurnSourceContextClientFailure> validate(int) const override {
    return std::unexpected(BrowserTurnSourceContextClientFailure::plain(
        BrowserTurnSourceContextClientFailure::Plain::appPeerIdentityInvalid));
  }
};

// The development bindings over the desktop; a binding cannot be checked without the X server.
class DevelopmentBindingReading final : public BrowserTurnSourceContextReading {
 public:
  DevelopmentBindingReading(BrowserDevelopmentWindowContextReader reader, std::shared_ptr<ProviderDesktop> desktop)
      : reader_(std::move(reader)), desktop_(std::move(desktop)) {}

  BrowserTurnSourceContextResolution resolveTurnSource(const BrowserProgramToolCallContext& context) const override {
#if CT_BROWSER_DEVELOPMENT_SWITCHES
    if (auto desktop = desktop_->get()) {
      return BrowserDevelopmentWindowBindingReader(reader_, desktop).resolveTurnSource(context);
    }
#else
    (void)context;
#endif
    return {BrowserTurnSourceContextResolution::Unavailable{"developmentWindowBinding.invalid"}};
  }

 private:
  BrowserDevelopmentWindowContextReader reader_;
  std::shared_ptr<ProviderDesktop> desktop_;
};

std::shared_ptr<const BrowserTurnSourceContextReading> turnSourceReading(
    const BrowserTurnSourceContextReader& reader, std::shared_ptr<const wayfern::ExecutableIdentityCheck> check,
    const std::shared_ptr<ProviderDesktop>& desktop) {
  if (const auto* development = std::get_if<BrowserDevelopmentWindowContextReader>(&reader)) {
    return std::make_shared<DevelopmentBindingReading>(*development, desktop);
  }
  std::shared_ptr<const BrowserTurnSourceAppPeerValidating> validator;
  if (check) {
    validator = std::make_shared<BrowserTurnSourceAppPeerValidator>(std::move(check));
  } else {
    validator = std::make_shared<RefusingPeerValidator>();
  }
  return std::make_shared<BrowserTurnSourceSocketReader>(std::get<BrowserTurnSourceContextClient>(reader),
                                                         std::move(validator));
}

// The installation of the source's distribution, or of the default Chrome without a source.
BrowserChromeInstallationEvidence inspectInstallation(const BrowserCompanionTurnSource* source) {
  const platform::ChromeDistribution* named =
      source != nullptr ? platform::chromeDistributionNamed(source->bundleIdentifier) : nullptr;
  const platform::ChromeInstallationInspection inspection{
      .distribution = named != nullptr ? *named : platform::googleChromeDistribution(),
      .processes = platform::systemProcessTable(),
      .extensionIdentifier = std::string(corvaneZurireviExtensionID())};
  if (source == nullptr) return inspection.inspect();
  return inspectTurnSourceInstallation(*source, inspection);
}

}  // namespace

std::shared_ptr<BrowserSourceTargetResolution> makeSourceTargetResolution(
    const BrowserServiceSettings& settings, std::shared_ptr<const wayfern::ExecutableIdentityCheck> applicationCheck,
    platform::Environment environment) {
  auto desktop = std::make_shared<ProviderDesktop>(environment.value("DISPLAY"));
  auto verifier = chromeIdentityVerifier(builtChromeIdentityPolicies(), std::move(environment));
  BrowserSourceTargetReaders readers{
      turnSourceReading(settings.turnSourceReader, std::move(applicationCheck), desktop),
      [desktop, verifier](const BrowserCompanionTurnSource& source) {
        return BrowserNativeChromeWindow::resolve(source, verifier, [&desktop]() -> std::optional<platform::RecordValue> {
          auto opened = desktop->get();
          if (!opened) return std::nullopt;
          return opened->copyWindowListDescriptions(false);
        });
      },
      [](std::int32_t sourceProcess, std::int32_t hostProcess) {
        return BrowserSourceProcessAncestryObservation::observe(sourceProcess, hostProcess);
      },
      inspectInstallation};
  return std::make_shared<BrowserSourceTargetResolution>(std::move(readers), settings.runtimeGeneration);
}

}  // namespace browser_provider
