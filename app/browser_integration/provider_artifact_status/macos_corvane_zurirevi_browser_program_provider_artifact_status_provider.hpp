#pragma once
// Reports whether the packaged browser program provider is usable: the validation the preparation applies
// to the packaged source (no expected digest, any owner), turned into the snapshot's artifact status. Only
// the packaged executable is looked at, never a prepared copy. Reads only; never fails.
#include "app/browser_integration/integration_status/corvane_zurirevi_browser_integration_snapshot.hpp"
#include "app/browser_integration/provider_preparation/macos_browser_program_provider_preparation.hpp"

namespace wayfern {

class CorvaneZurireviBrowserProgramProviderArtifactStatusProviding {
 public:
  virtual ~CorvaneZurireviBrowserProgramProviderArtifactStatusProviding() = default;
  virtual CorvaneZurireviBrowserProgramProviderArtifactStatus status() const = 0;
};

class MacOSCorvaneZurireviBrowserProgramProviderArtifactStatusProvider final
    : public CorvaneZurireviBrowserProgramProviderArtifactStatusProviding {
 public:
  explicit MacOSCorvaneZurireviBrowserProgramProviderArtifactStatusProvider(
      MacOSBrowserProgramProviderPreparation preparation);

  CorvaneZurireviBrowserProgramProviderArtifactStatus status() const override;

 private:
  MacOSBrowserProgramProviderPreparation preparation_;
};

}  // namespace wayfern
