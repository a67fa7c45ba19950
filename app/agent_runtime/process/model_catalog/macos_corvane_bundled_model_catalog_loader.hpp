#pragma once
// Loads the model information catalog packaged in the application's resources
// ("CorvaneModelCatalog.json"), from which the runtime's memory models and model catalog file derive.
// Only a build for the production service environment may load it.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class MacOSCorvaneBundledModelCatalogLoadFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, catalogMissing, readFailed, decodingFailed, invalidCatalog, environmentMismatch);

  static MacOSCorvaneBundledModelCatalogLoadFailure catalogMissing(std::string path);
  // `code`: the system's error number.
  static MacOSCorvaneBundledModelCatalogLoadFailure readFailed(std::string path, int code);
  static MacOSCorvaneBundledModelCatalogLoadFailure decodingFailed(std::string path);
  static MacOSCorvaneBundledModelCatalogLoadFailure invalidCatalog(CorvaneModelInfoCatalogValidationFailure failure);
  static MacOSCorvaneBundledModelCatalogLoadFailure environmentMismatch();

  Case kind() const { return kind_; }
  // Empty for invalidCatalog and environmentMismatch.
  const std::string& path() const { return path_; }
  // 0 except for readFailed.
  int code() const { return code_; }
  // Present for invalidCatalog only.
  const std::optional<CorvaneModelInfoCatalogValidationFailure>& validationFailure() const {
    return validationFailure_;
  }

  std::string_view caseName() const;
  // readFailed(path: "/r/CorvaneModelCatalog.json", code: 21),
  // invalidCatalog(failure: Wayfern.CorvaneModelInfoCatalogValidationFailure.modelsEmpty), environmentMismatch.
  std::string plainText() const;
  // "Wayfern.MacOSCorvaneBundledModelCatalogLoadFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const MacOSCorvaneBundledModelCatalogLoadFailure&,
                         const MacOSCorvaneBundledModelCatalogLoadFailure&) = default;

 private:
  MacOSCorvaneBundledModelCatalogLoadFailure(Case kind, std::string path, int code,
                                             std::optional<CorvaneModelInfoCatalogValidationFailure> validationFailure)
      : kind_(kind), path_(std::move(path)), code_(code), validationFailure_(std::move(validationFailure)) {}
  Case kind_;
  std::string path_;
  int code_;
  std::optional<CorvaneModelInfoCatalogValidationFailure> validationFailure_;
};

// The packaged catalog is read whole, up to this many bytes.
inline constexpr std::size_t kLargestBundledModelCatalog = 16 << 20;

struct MacOSCorvaneBundledModelCatalogLoader {
  std::filesystem::path catalogURL;  // the packaged catalog file
  bool environmentMatchesBuild = false;  // true exactly in the production service environment
  // Reads the catalog file: readRegularFile up to kLargestBundledModelCatalog unless a test puts its own.
  foundation::RegularFileReader readFile = [](const std::filesystem::path& path) {
    return foundation::readRegularFile(path, kLargestBundledModelCatalog);
  };

  // Reads, decodes and validates the catalog. Without a matching environment it fails before
  // touching the file system.
  std::expected<CorvaneModelInfoCatalog, MacOSCorvaneBundledModelCatalogLoadFailure> loadCatalog() const;
};

// How the composition root reports a load failure: the agent runtime is then unavailable.
VadedAppServerFailure vadedAppServerFailure(const MacOSCorvaneBundledModelCatalogLoadFailure& failure);

}  // namespace wayfern
