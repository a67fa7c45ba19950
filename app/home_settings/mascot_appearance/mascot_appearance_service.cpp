#include "app/home_settings/mascot_appearance/mascot_appearance_service.hpp"

#include <expected>

#include "app/home_settings/mascot_appearance/mascot_appearance_resources.hpp"

namespace wayfern {
namespace {

// The first appearance, in catalog order, whose main or top-edge image the package lacks.
std::optional<MascotAppearanceCompositionFailure> missingAsset(const MascotAppearanceCatalog& catalog,
                                                               const MascotAppearanceResources& resources) {
  for (const auto& appearance : catalog.appearances()) {
    if (!resources.hasImage(appearance.id.rawValue())) return MascotAppearanceCompositionFailure::assetMissing(appearance.id);
    if (appearance.topEdgeAssetName && !resources.hasImage(*appearance.topEdgeAssetName)) {
      return MascotAppearanceCompositionFailure::topEdgeAssetMissing(appearance.id, *appearance.topEdgeAssetName);
    }
  }
  return std::nullopt;
}

}  // namespace

MascotAppearanceService MascotAppearanceService::load(const WayfernSettingsAccess& access,
                                                      const std::filesystem::path& resourcesDirectory,
                                                      const boost::asio::any_io_executor& mainExecutor,
                                                      foundation::RegularFileReader read) {
  using Failure = MascotAppearanceCompositionFailure;
  const MascotAppearanceResources resources(resourcesDirectory);
  const auto manifestPath = resources.manifest();
  if (!manifestPath) return unavailable(Failure::resourceMissing(std::string(MascotAppearanceResources::kManifestName)));
  const auto bytes = read ? read(*manifestPath) : foundation::readRegularFile(*manifestPath, kManifestMaximumBytes);
  if (!bytes) return unavailable(Failure::resourceReadFailed(manifestPath->string(), bytes.error().errorNumber));
  auto manifest = decodeMascotAppearanceManifest(bytes->bytes);
  if (!manifest) return unavailable(Failure::decodingFailed(manifestPath->string()));
  auto catalog = MascotAppearanceCatalog::make(std::move(*manifest));
  if (!catalog) return unavailable(Failure::catalog(catalog.error()));
  if (auto missing = missingAsset(*catalog, resources)) return unavailable(std::move(*missing));
  auto model = std::make_shared<MascotAppearanceModel>(catalog->defaultAppearance());
  auto preference = MascotAppearancePreferenceModel::create(mainExecutor, access, std::move(*catalog), model);
  if (!preference) return unavailable(Failure::homeAppearances(preference.error()));
  return available({.model = std::move(model), .preference = std::move(*preference)});
}

}  // namespace wayfern
