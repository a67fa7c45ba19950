#include "app/computer_use/program_tool/agent_application_description_catalog.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace wayfern {

namespace {

using Failure = AgentApplicationDescriptionCatalogFailure;

struct Entry {
  std::string identifier;
  std::string description;
};

// Every element must be an object with string "identifier" and "description"; nothing otherwise.
std::optional<std::vector<Entry>> decodeEntries(std::string_view bytes) {
  // A repeated member name inside an entry leaves its meaning open, so it is refused.
  const foundation::JsonReadOptions options{.duplicateMembers = foundation::DuplicateMemberPolicy::reject};
  const auto document = foundation::readJson(bytes, options);
  if (!document) return std::nullopt;
  const foundation::JsonArray* elements = document->ifArray();
  if (elements == nullptr) return std::nullopt;
  std::vector<Entry> entries;
  entries.reserve(elements->size());
  for (const foundation::Json& element : *elements) {
    const std::string* identifier = element.findString("identifier");
    const std::string* description = element.findString("description");
    if (identifier == nullptr || description == nullptr) return std::nullopt;
    entries.push_back({*identifier, *description});
  }
  return entries;
}

}  // namespace

std::expected<AgentApplicationDescriptionCatalog, Failure> AgentApplicationDescriptionCatalog::loadBundled(
    const std::filesystem::path& resourceRoot, const ApplicationDescriptionFileReader& reader) {
  const std::filesystem::path resource = resourceRoot / kResourceFileName;
  const std::string path = resource.string();
  if (!reader.fileExists(resource)) return std::unexpected(Failure::resourceMissing(path));
  const auto contents = reader.read(resource);
  if (!contents) return std::unexpected(Failure::resourceUnreadable(path));
  auto entries = decodeEntries(contents->bytes);
  if (!entries) return std::unexpected(Failure::resourceInvalid(path));
  if (entries->empty()) return std::unexpected(Failure::resourceEmpty(path));

  AgentApplicationDescriptionCatalog catalog;
  for (std::size_t index = 0; index < entries->size(); ++index) {
    Entry& entry = (*entries)[index];
    if (entry.identifier.empty()) return std::unexpected(Failure::identifierEmpty(static_cast<std::int64_t>(index)));
    if (entry.description.empty()) return std::unexpected(Failure::descriptionEmpty(std::move(entry.identifier)));
    if (catalog.descriptionsByIdentifier.contains(entry.identifier)) {
      return std::unexpected(Failure::identifierDuplicated(std::move(entry.identifier)));
    }
    catalog.descriptionsByIdentifier.emplace(std::move(entry.identifier), std::move(entry.description));
  }
  return catalog;
}

const std::string* AgentApplicationDescriptionCatalog::description(std::string_view bundleIdentifier) const {
  const auto found = descriptionsByIdentifier.find(bundleIdentifier);
  return found == descriptionsByIdentifier.end() ? nullptr : &found->second;
}

}  // namespace wayfern
