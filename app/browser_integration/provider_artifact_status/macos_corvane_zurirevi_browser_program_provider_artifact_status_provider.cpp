#include "app/browser_integration/provider_artifact_status/macos_corvane_zurirevi_browser_program_provider_artifact_status_provider.hpp"

#include <utility>

namespace wayfern {

MacOSCorvaneZurireviBrowserProgramProviderArtifactStatusProvider::
    MacOSCorvaneZurireviBrowserProgramProviderArtifactStatusProvider(MacOSBrowserProgramProviderPreparation preparation)
    : preparation_(std::move(preparation)) {}

CorvaneZurireviBrowserProgramProviderArtifactStatus MacOSCorvaneZurireviBrowserProgramProviderArtifactStatusProvider::status()
    const {
  using Status = CorvaneZurireviBrowserProgramProviderArtifactStatus;
  const auto validation = preparation_.validateExecutable(preparation_.sourceExecutableURL(), std::nullopt, false);
  if (!validation)
    return {Status::Unavailable{"browserProgramProviderArtifact." + std::string(text(validation.error().kind))}};
  return {Status::BundledArtifactVerified{{std::string(kBrowserProgramProviderIdentifier), validation->architectures,
                                           validation->sha256, true,
                                           CorvaneZurireviBundledArtifactSource::applicationBundle}}};
}

}  // namespace wayfern
