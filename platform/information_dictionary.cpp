#include "platform/information_dictionary.hpp"

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/application_package.hpp"

namespace platform {

namespace {

using DictionaryFailureKind = InformationDictionaryFailure::Kind;

std::string dictionaryKindText(DictionaryFailureKind kind) {
  switch (kind) {
    case DictionaryFailureKind::unreadable:
      return "cannot be read";
    case DictionaryFailureKind::invalidJson:
      return "is not valid JSON";
    case DictionaryFailureKind::notAnObject:
      return "does not hold a JSON object";
  }
  return "is unusable";
}

}  // namespace

std::string InformationDictionaryFailure::describe() const {
  return "the information dictionary \"" + path.string() + "\" " + dictionaryKindText(kind) + ": " + reason;
}

std::expected<InformationDictionary, InformationDictionaryFailure> InformationDictionary::load(
    const std::filesystem::path& file) {
  auto contents = foundation::readRegularFile(file, kMaximumFileBytes);
  if (!contents)
    return std::unexpected(
        InformationDictionaryFailure{DictionaryFailureKind::unreadable, file, contents.error().describe()});

  foundation::JsonReadOptions options;
  options.duplicateMembers = foundation::DuplicateMemberPolicy::reject;
  options.allowScalarTopLevel = false;
  auto document = foundation::readJson(contents->bytes, options);
  if (!document) {
    return std::unexpected(InformationDictionaryFailure{DictionaryFailureKind::invalidJson, file,
                                                        std::string(foundation::describe(document.error()))});
  }
  foundation::JsonObject* entries = document->ifObject();
  if (entries == nullptr) {
    return std::unexpected(InformationDictionaryFailure{
        DictionaryFailureKind::notAnObject, file, "found " + std::string(foundation::kindName(document->kind()))});
  }
  return InformationDictionary(std::move(*entries));
}

std::expected<InformationDictionary, InformationDictionaryFailure> InformationDictionary::ofPackage(
    const ApplicationPackage& package) {
  return load(package.informationDictionaryFile());
}

const foundation::Json* InformationDictionary::value(std::string_view key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

std::optional<std::string> InformationDictionary::string(std::string_view key) const {
  const foundation::Json* entry = value(key);
  if (entry == nullptr || entry->ifString() == nullptr) return std::nullopt;
  return *entry->ifString();
}

const InformationDictionary* mainPackageInformation() {
  static const std::optional<InformationDictionary> information = []() -> std::optional<InformationDictionary> {
    const auto package = mainPackage();
    if (!package) return std::nullopt;
    auto loaded = InformationDictionary::ofPackage(*package);
    if (!loaded) return std::nullopt;
    return std::move(*loaded);
  }();
  return information ? &*information : nullptr;
}

}  // namespace platform
