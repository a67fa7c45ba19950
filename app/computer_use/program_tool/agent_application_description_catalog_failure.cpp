#include "app/computer_use/program_tool/agent_application_description_catalog_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

using Failure = AgentApplicationDescriptionCatalogFailure;

Failure Failure::resourceMissing(std::string path) { return {Case::resourceMissing, Path{std::move(path)}}; }
Failure Failure::resourceUnreadable(std::string path) { return {Case::resourceUnreadable, Path{std::move(path)}}; }
Failure Failure::resourceInvalid(std::string path) { return {Case::resourceInvalid, Path{std::move(path)}}; }
Failure Failure::resourceEmpty(std::string path) { return {Case::resourceEmpty, Path{std::move(path)}}; }
Failure Failure::identifierEmpty(std::int64_t index) { return {Case::identifierEmpty, Index{index}}; }
Failure Failure::descriptionEmpty(std::string identifier) {
  return {Case::descriptionEmpty, Identifier{std::move(identifier)}};
}
Failure Failure::identifierDuplicated(std::string identifier) {
  return {Case::identifierDuplicated, Identifier{std::move(identifier)}};
}

std::string_view Failure::code() const {
  return foundation::caseName(kind_);
}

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
