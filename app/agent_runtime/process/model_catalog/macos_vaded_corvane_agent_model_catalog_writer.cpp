#include "app/agent_runtime/process/model_catalog/macos_vaded_corvane_agent_model_catalog_writer.hpp"

#include <optional>
#include <utility>

#include "app/agent_runtime/process/model_catalog/vaded_corvane_agent_model.hpp"
#include "app/agent_runtime/process/model_catalog/vaded_corvane_agent_model_catalog_document.hpp"
#include "app/agent_runtime/process/model_catalog/vaded_model_instruction_catalog.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using WriterFailure = MacOSVadedCorvaneAgentModelCatalogWriterFailure;

constexpr ::mode_t kCatalogFileMode = 0600;
constexpr std::size_t kLargestInstructionCatalog = 16 << 20;

// The request name → template map of the instruction catalog, when it is the packaged one.
std::optional<std::map<std::string, VadedModelInstructionTemplate>> packagedTemplates(
    const std::filesystem::path& instructionURL, const VadedModelInstructionBuildValues& buildValues) {
  const auto contents = foundation::readRegularFile(instructionURL, kLargestInstructionCatalog);
  if (!contents || foundation::sha256Hex(contents->bytes) != buildValues.instructionCatalogSHA256) return std::nullopt;
  const auto json = foundation::readJson(contents->bytes);
  if (!json) return std::nullopt;
  const auto instructions = foundation::decodeJSON<VadedModelInstructionCatalog>(*json);
  if (!instructions) return std::nullopt;
  auto templates = instructions->templatesByModel(buildValues);
  if (!templates) return std::nullopt;
  return std::move(*templates);
}

}  // namespace

MacOSVadedCorvaneAgentModelCatalogWriter::MacOSVadedCorvaneAgentModelCatalogWriter(
    std::filesystem::path destinationURL, std::filesystem::path instructionURL,
    std::set<std::string> toolDiscoveryModels, VadedModelInstructionBuildValues buildValues,
    foundation::AtomicFileWriter writeFile)
    : destinationURL_(std::move(destinationURL)),
      instructionURL_(std::move(instructionURL)),
      toolDiscoveryModels_(std::move(toolDiscoveryModels)),
      buildValues_(std::move(buildValues)),
      writeFile_(writeFile ? std::move(writeFile)
                           : [](const std::filesystem::path& path, std::string_view bytes,
                                const foundation::AtomicWriteOptions& options) {
                               return foundation::writeFileAtomically(path, bytes, options);
                             }) {}

std::expected<std::string, WriterFailure> MacOSVadedCorvaneAgentModelCatalogWriter::encodeCatalog(
    const CorvaneModelInfoCatalog& catalog) const {
  if (!catalog.validate()) return std::unexpected(WriterFailure::catalogInvalid());
  const auto templates = packagedTemplates(instructionURL_, buildValues_);
  if (!templates) return std::unexpected(WriterFailure::catalogInvalid());
  const VadedCorvaneAgentModelCatalogDocument document{
      makeVadedCorvaneAgentModels(catalog, *templates, toolDiscoveryModels_)};
  auto encoded = document.encodeValidated();
  if (!encoded) return std::unexpected(WriterFailure::catalogInvalid());
  return std::move(*encoded);
}

std::expected<void, WriterFailure> MacOSVadedCorvaneAgentModelCatalogWriter::write(std::string_view bytes) const {
  const auto written = writeFile_(destinationURL_, bytes, {.mode = kCatalogFileMode});
  if (!written)
    return std::unexpected(WriterFailure::writeFailed(destinationURL_.string(), written.error().errorNumber));
  return {};
}

}  // namespace wayfern
