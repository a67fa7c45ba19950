#pragma once
// MascotAppearanceService: the mascot's appearances as composed at launch. Loading reads and checks
// the package's manifest, checks that every appearance has its images, and builds the appearance the
// mascot wears (starting on the catalog's default) with the person's appearance preference over it.
// Anything wrong leaves the service unavailable with the first failure; nothing is retried or logged
// here. Loading reads no settings: the stored choice comes with the preference's restoration.
#include <boost/asio/any_io_executor.hpp>

#include <filesystem>
#include <memory>
#include <variant>

#include "app/home_settings/mascot_appearance/mascot_appearance_composition_failure.hpp"
#include "app/home_settings/mascot_preferences/mascot_appearance_preference_model.hpp"
#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {

struct MascotAppearanceApplication {
  std::shared_ptr<MascotAppearanceModel> model;
  std::shared_ptr<MascotAppearancePreferenceModel> preference;
};

class MascotAppearanceService {
 public:
  // A manifest larger than this is refused as unreadable.
  static constexpr std::size_t kManifestMaximumBytes = 1024 * 1024;

  static MascotAppearanceService available(MascotAppearanceApplication application) {
    return MascotAppearanceService(std::move(application));
  }
  static MascotAppearanceService unavailable(MascotAppearanceCompositionFailure failure) {
    return MascotAppearanceService(std::move(failure));
  }

  // `resourcesDirectory`: the package's resources. `read` reads the manifest (the bounded whole-file
  // read unless a test fails it). Never fails: a failure becomes `unavailable`. On the main executor,
  // which the preference model runs on.
  static MascotAppearanceService load(const WayfernSettingsAccess& access, const std::filesystem::path& resourcesDirectory,
                                      const boost::asio::any_io_executor& mainExecutor,
                                      foundation::RegularFileReader read = {});

  // The composed models; nullptr while unavailable.
  const MascotAppearanceApplication* application() const { return std::get_if<MascotAppearanceApplication>(&value_); }
  // Why the service is unavailable; nullptr while available.
  const MascotAppearanceCompositionFailure* failure() const {
    return std::get_if<MascotAppearanceCompositionFailure>(&value_);
  }

 private:
  explicit MascotAppearanceService(std::variant<MascotAppearanceApplication, MascotAppearanceCompositionFailure> value)
      : value_(std::move(value)) {}
  std::variant<MascotAppearanceApplication, MascotAppearanceCompositionFailure> value_;
};

}  // namespace wayfern
