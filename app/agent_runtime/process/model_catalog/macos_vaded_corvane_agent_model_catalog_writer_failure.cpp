#include "app/agent_runtime/process/model_catalog/macos_vaded_corvane_agent_model_catalog_writer_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

MacOSVadedCorvaneAgentModelCatalogWriterFailure MacOSVadedCorvaneAgentModelCatalogWriterFailure::writeFailed(
    std::string path, int code) {
  return {Case::writeFailed, std::move(path), code};
}
MacOSVadedCorvaneAgentModelCatalogWriterFailure MacOSVadedCorvaneAgentModelCatalogWriterFailure::catalogInvalid() {
  return {Case::catalogInvalid, {}, 0};
}

std::string MacOSVadedCorvaneAgentModelCatalogWriterFailure::plainText() const {
  foundation::FailureText text(kind_);
  switch (kind_) {
    case Case::writeFailed: text.text("path", path_).integer("code", code_); break;
    case Case::catalogInvalid: break;
  }
  return text.plain();
}

std::string MacOSVadedCorvaneAgentModelCatalogWriterFailure::qualifiedText() const {
  return foundation::qualifiedText("MacOSVadedCorvaneAgentModelCatalogWriterFailure", plainText());
}

}  // namespace wayfern
