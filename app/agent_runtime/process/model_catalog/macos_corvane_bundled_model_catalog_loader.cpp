#include "app/agent_runtime/process/model_catalog/macos_corvane_bundled_model_catalog_loader.hpp"

#include <cerrno>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

using LoadFailure = MacOSCorvaneBundledModelCatalogLoadFailure;

}  // namespace

LoadFailure LoadFailure::catalogMissing(std::string path) { return {Case::catalogMissing, std::move(path), 0, {}}; }
LoadFailure LoadFailure::readFailed(std::string path, int code) { return {Case::readFailed, std::move(path), code, {}}; }
LoadFailure LoadFailure::decodingFailed(std::string path) { return {Case::decodingFailed, std::move(path), 0, {}}; }
LoadFailure LoadFailure::invalidCatalog(CorvaneModelInfoCatalogValidationFailure failure) {
  return {Case::invalidCatalog, {}, 0, std::move(failure)};
}
LoadFailure LoadFailure::environmentMismatch() { return {Case::environmentMismatch, {}, 0, {}}; }

std::string_view LoadFailure::caseName() const {
  return foundation::caseName(kind_);
}

std::string LoadFailure::plainText() const {
  foundation::FailureText text(caseName());
  switch (kind_) {
    case Case::catalogMissing:
    case Case::decodingFailed: text.text("path", path_); break;
    case Case::readFailed: text.text("path", path_).integer("code", code_); break;
    case Case::invalidCatalog: text.raw("failure", validationFailure_->qualifiedText()); break;
    case Case::environmentMismatch: break;
  }
  return text.plain();
}

std::string LoadFailure::qualifiedText() const {
  return foundation::qualifiedText("MacOSCorvaneBundledModelCatalogLoadFailure", plainText());
}

std::expected<CorvaneModelInfoCatalog, LoadFailure> MacOSCorvaneBundledModelCatalogLoader::loadCatalog() const {
  if (!environmentMatchesBuild) return std::unexpected(LoadFailure::environmentMismatch());
  const std::string path = catalogURL.string();
  // Anything but a regular file is refused, so a device or a named pipe put at the path cannot stall the start.
  const auto contents = readFile(catalogURL);
  if (!contents) {
    const int error = contents.error().errorNumber;
    if (error == ENOENT || error == ENOTDIR) return std::unexpected(LoadFailure::catalogMissing(path));
    return std::unexpected(LoadFailure::readFailed(path, error));
  }
  const auto json = foundation::readJson(contents->bytes);
  if (!json) return std::unexpected(LoadFailure::decodingFailed(path));
  auto catalog = foundation::decodeJSON<CorvaneModelInfoCatalog>(*json);
  if (!catalog) return std::unexpected(LoadFailure::decodingFailed(path));
  if (auto valid = catalog->validate(); !valid) return std::unexpected(LoadFailure::invalidCatalog(valid.error()));
  return std::move(*catalog);
}

VadedAppServerFailure vadedAppServerFailure(const MacOSCorvaneBundledModelCatalogLoadFailure& failure) {
  switch (failure.kind()) {
    case LoadFailure::Case::catalogMissing: return VadedAppServerFailure::agentModelCatalogSourceMissing(failure.path());
    case LoadFailure::Case::readFailed:
      return VadedAppServerFailure::agentModelCatalogReadFailed(failure.path(), failure.code());
    case LoadFailure::Case::decodingFailed:
      return VadedAppServerFailure::agentModelCatalogDecodingFailed(failure.path());
    case LoadFailure::Case::invalidCatalog:
    case LoadFailure::Case::environmentMismatch: return VadedAppServerFailure::agentModelCatalogInvalid();
  }
  foundation::contractViolation("a model catalog load failure of no known case");
}

}  // namespace wayfern
