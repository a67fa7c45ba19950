#include "app/agent_runtime/process/model_catalog/macos_vaded_corvane_agent_model_catalog_writer_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

using WriterFailure = MacOSVadedCorvaneAgentModelCatalogWriterFailure;

FOUNDATION_DEFINE_FAILURE_CASES(MacOSVadedCorvaneAgentModelCatalogWriterFailure,
                                MACOS_VADED_CORVANE_AGENT_MODEL_CATALOG_WRITER_FAILURE_CASES);

const std::string& WriterFailure::path() const {
  static const std::string none;
  const auto* write = std::get_if<FileWrite>(&payload_);
  return write ? write->path : none;
}

int WriterFailure::code() const {
  const auto* write = std::get_if<FileWrite>(&payload_);
  return write ? write->code : 0;
}

std::string WriterFailure::plainText() const {
  foundation::FailureText text(kind_);
  switch (kind_) {
    case Case::writeFailed: text.text("path", path()).integer("code", code()); break;
    case Case::catalogInvalid: break;
  }
  return text.plain();
}

std::string WriterFailure::qualifiedText() const {
  return foundation::qualifiedText("MacOSVadedCorvaneAgentModelCatalogWriterFailure", plainText());
}

}  // namespace wayfern
