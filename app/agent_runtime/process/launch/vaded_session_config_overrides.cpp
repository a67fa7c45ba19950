#include "app/agent_runtime/process/launch/vaded_session_config_overrides.hpp"

#include <algorithm>
#include <system_error>

#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kModelCatalogFileName = "corvane-agent-models.json";

// "llm/v1" appended to the URL's path, in front of any query or fragment.
std::string providerBaseURL(std::string_view serviceBaseURL) {
  const std::size_t pathEnd = std::min(serviceBaseURL.find_first_of("?#"), serviceBaseURL.size());
  std::string url(serviceBaseURL.substr(0, pathEnd));
  if (url.empty() || url.back() != '/') url += '/';
  url += "llm/v1";
  url += serviceBaseURL.substr(pathEnd);
  return url;
}

}  // namespace

std::expected<void, MacOSVadedCorvaneConfigurationFailure> createConfigurationDirectory(
    const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    return std::unexpected(MacOSVadedCorvaneConfigurationFailure::directoryCreationFailed(directory.string(),
                                                                                          error.value()));
  }
  return {};
}

std::expected<std::string, MacOSVadedCorvaneConfigurationFailure> encodeOverrideValue(std::string_view text) {
  // The writer copies bytes as they are, so invalid UTF-8 would come out as an invalid literal.
  if (!foundation::text::isValidUTF8(text)) {
    return std::unexpected(MacOSVadedCorvaneConfigurationFailure::configEncodingFailed());
  }
  auto literal = foundation::writeJson(foundation::Json(text));
  if (!literal) return std::unexpected(MacOSVadedCorvaneConfigurationFailure::configEncodingFailed());
  return std::move(*literal);
}

std::expected<std::vector<std::string>, MacOSVadedCorvaneConfigurationFailure> makeSessionConfigOverrides(
    const SessionConfigOverrideInputs& inputs) {
  if (!isValidModelRequestName(inputs.memoryExtractionModel) ||
      !isValidModelRequestName(inputs.memoryConsolidationModel)) {
    return std::unexpected(MacOSVadedCorvaneConfigurationFailure::memoryModelInvalid());
  }
  const auto catalogPath = encodeOverrideValue((inputs.vadedHome / kModelCatalogFileName).string());
  if (!catalogPath) return std::unexpected(catalogPath.error());
  const auto extractionModel = encodeOverrideValue(inputs.memoryExtractionModel);
  if (!extractionModel) return std::unexpected(extractionModel.error());
  const auto consolidationModel = encodeOverrideValue(inputs.memoryConsolidationModel);
  if (!consolidationModel) return std::unexpected(consolidationModel.error());
  const auto providerURL = encodeOverrideValue(providerBaseURL(inputs.modelServiceBaseURL));
  if (!providerURL) return std::unexpected(providerURL.error());

  return std::vector<std::string>{
      R"(model_provider="corvane")",
      R"(cli_auth_credentials_store="ephemeral")",
      "model_catalog_json=" + *catalogPath,
      R"(web_search="disabled")",
      "agents.enabled=false",
      "features.multi_agent=false",
      "features.multi_agent_v2=false",
      "features.code_mode_host=true",
      "features.code_mode=false",
      "features.view_image=false",
      "memories.extract_model=" + *extractionModel,
      "memories.consolidation_model=" + *consolidationModel,
      "analytics.enabled=false",
      "feedback.enabled=false",
      "otel.log_user_prompt=false",
      R"(otel.exporter="none")",
      R"(otel.trace_exporter="none")",
      R"(otel.metrics_exporter="none")",
      "features.plugins=true",
      std::string("features.remote_plugin=") + (inputs.remotePlugins ? "true" : "false"),
      "features.plugin_sharing=false",
      R"(model_providers.corvane.name="Corvane")",
      "model_providers.corvane.base_url=" + *providerURL,
      R"(model_providers.corvane.wire_api="responses")",
      "model_providers.corvane.requires_dovuve_auth=true",
      "model_providers.corvane.request_max_retries=4",
      "model_providers.corvane.stream_max_retries=5",
      "model_providers.corvane.stream_idle_timeout_ms=300000",
  };
}

}  // namespace wayfern
