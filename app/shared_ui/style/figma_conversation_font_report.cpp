#include "app/shared_ui/style/figma_conversation_font_report.hpp"

#include <algorithm>
#include <system_error>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/freetype_font_backend.hpp"
#include "platform/application_package.hpp"

namespace wayfern {
namespace {

using ValidationFailure = FigmaConversationFontValidationFailure;
using PreparationFailure = FigmaConversationFontPreparationFailure;

struct FontRequiredAxis {
  std::string_view tag;
  double value;
};

struct FontRoleResource {
  FigmaConversationFontRole role;
  std::string_view fileName;
  std::string_view family;  // the family the views ask for
  std::vector<std::string> postScriptNames;  // expected in the file, and verified in this order
  std::vector<FontRequiredAxis> requiredAxes;
};

const FontRoleResource& fontRoleResource(FigmaConversationFontRole role) {
  static const FontRoleResource hero{FigmaConversationFontRole::hero,
                                     "CormorantGaramond-SemiBold.otf",
                                     "Cormorant Garamond",
                                     {"CormorantGaramond-SemiBold"},
                                     {}};
  static const FontRoleResource interface{
      FigmaConversationFontRole::interface,
      "DMSans-Variable.ttf",
      FigmaConversationInterfaceFont::bundledFamily,
      {"DMSans-9ptRegular_Regular", "DMSans-9ptRegular_Medium", "DMSans-9ptRegular_SemiBold"},
      {{"opsz", 14}, {"wght", 400}, {"wght", 500}, {"wght", 600}}};
  return role == FigmaConversationFontRole::hero ? hero : interface;
}

std::uint32_t fontAxisIdentifier(std::string_view tag) {
  std::uint32_t identifier = 0;
  for (char c : tag) identifier = (identifier << 8) | static_cast<unsigned char>(c);
  return identifier;
}

std::optional<ValidationFailure> validateFontFile(const std::filesystem::path& resourceDirectory,
                                                  const FontRoleResource& resource, FontBackend& backend) {
  const std::string fileName(resource.fileName);
  const std::filesystem::path file = resourceDirectory / fileName;
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return ValidationFailure{ValidationFailure::ResourceUnavailable{fileName}};

  auto faces = backend.descriptors(file);
  if (!faces || faces->empty()) return ValidationFailure{ValidationFailure::DescriptorUnavailable{fileName}};

  std::vector<std::string> actual;
  for (const auto& face : *faces) {
    if (face.postScriptName) actual.push_back(*face.postScriptName);
  }
  std::ranges::sort(actual);
  bool allPresent = std::ranges::all_of(
      resource.postScriptNames, [&](const std::string& name) { return std::ranges::binary_search(actual, name); });
  if (!allPresent) {
    auto expected = resource.postScriptNames;
    std::ranges::sort(expected);
    return ValidationFailure{ValidationFailure::PostScriptNamesMismatch{fileName, expected, actual}};
  }

  for (const auto& required : resource.requiredAxes) {
    const std::uint32_t identifier = fontAxisIdentifier(required.tag);
    bool covered = std::ranges::any_of(*faces, [&](const FontFaceDescriptor& face) {
      return std::ranges::any_of(face.axes, [&](const FontVariationAxis& axis) {
        return axis.tag == identifier && axis.minimum <= required.value && required.value <= axis.maximum;
      });
    });
    if (!covered) {
      return ValidationFailure{
          ValidationFailure::VariationAxisUnavailable{fileName, std::string(required.tag), required.value}};
    }
  }
  return std::nullopt;
}

FigmaConversationFontAvailability prepareFontRole(const std::filesystem::path& resourceDirectory,
                                                  FigmaConversationFontRole role, FontBackend& backend) {
  const FontRoleResource& resource = fontRoleResource(role);
  if (auto failure = validateFontFile(resourceDirectory, resource, backend)) {
    return {FigmaConversationFontAvailability::SystemFallback{{PreparationFailure::Validation{role, *failure}}}};
  }
  FontRegistrationResult registration =
      backend.registerForProcess(resourceDirectory / resource.fileName, resource.family);
  for (const auto& name : resource.postScriptNames) {
    if (backend.registeredPostScriptName(name) == name) continue;
    std::optional<int> code = registration.succeeded ? std::nullopt : registration.errorCode;
    return {FigmaConversationFontAvailability::SystemFallback{{PreparationFailure::Registration{
        role, std::string(resource.fileName), code,
        ValidationFailure{ValidationFailure::RegisteredPostScriptNameUnavailable{name}}}}}};
  }
  // Proven by name: a file another part of the process registered already still counts.
  return {FigmaConversationFontAvailability::Bundled{}};
}

FigmaConversationFontPreparationReport computeSharedFontReport() {
  auto package = platform::mainPackage();
  std::error_code error;
  if (!package || !std::filesystem::is_directory(package->resourcesDirectory(), error)) {
    return FigmaConversationFontPreparationReport::withoutResourceDirectory();
  }
  FreeTypeFontBackend backend;
  return FigmaConversationFontPreparationReport::prepare(package->resourcesDirectory(), backend);
}

}  // namespace

std::string_view rawValue(FigmaConversationFontRole role) {
  return role == FigmaConversationFontRole::hero ? "hero" : "interface";
}

const FigmaConversationFontPreparationReport& FigmaConversationFontPreparationReport::shared() {
  static const FigmaConversationFontPreparationReport report = computeSharedFontReport();
  return report;
}

FigmaConversationFontPreparationReport FigmaConversationFontPreparationReport::prepare(
    const std::filesystem::path& resourceDirectory, FontBackend& backend) {
  FigmaConversationFontPreparationReport report = withoutResourceDirectory();
  report.hero = prepareFontRole(resourceDirectory, FigmaConversationFontRole::hero, backend);
  report.interface = prepareFontRole(resourceDirectory, FigmaConversationFontRole::interface, backend);
  return report;
}

FigmaConversationFontPreparationReport FigmaConversationFontPreparationReport::withoutResourceDirectory() {
  const FigmaConversationFontAvailability unavailable{
      FigmaConversationFontAvailability::SystemFallback{{PreparationFailure::BundleResourceDirectoryUnavailable{}}}};
  return {unavailable, unavailable};
}

}  // namespace wayfern
