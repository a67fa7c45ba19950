#include "app/computer_use/program_tool/agent_application_description_catalog_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

using Failure = AgentApplicationDescriptionCatalogFailure;

FOUNDATION_DEFINE_FAILURE_CASES(AgentApplicationDescriptionCatalogFailure,
                                AGENT_APPLICATION_DESCRIPTION_CATALOG_FAILURE_CASES);

std::string Failure::plainText() const {
  foundation::FailureText text(code());
  if (const auto* path = std::get_if<Path>(&payload_)) {
    text.text("path", path->path);
  } else if (const auto* index = std::get_if<Index>(&payload_)) {
    text.integer("index", index->index);
  } else if (const auto* identifier = std::get_if<Identifier>(&payload_)) {
    // Only the duplicate's identifier goes unlabelled.
    text.text(kind_ == Case::identifierDuplicated ? "" : "identifier", identifier->identifier);
  }
  return text.plain();
}

std::string Failure::qualifiedText() const {
  return foundation::qualifiedText("AgentApplicationDescriptionCatalogFailure", plainText());
}

}  // namespace wayfern
