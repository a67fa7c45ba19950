#pragma once
// The two resource fonts, registered for this process and proven by their PostScript names; a role that
// cannot be proven falls back to the system font, silently, with its cause recorded here.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/shared_ui/style/font_backend.hpp"

namespace wayfern {

enum class FigmaConversationFontRole { hero, interface };

std::string_view rawValue(FigmaConversationFontRole role);

struct FigmaConversationFontValidationFailure {
  struct ResourceUnavailable {
    std::string fileName;
    bool operator==(const ResourceUnavailable&) const = default;
  };
  struct DescriptorUnavailable {
    std::string fileName;
    bool operator==(const DescriptorUnavailable&) const = default;
  };
  struct PostScriptNamesMismatch {
    std::string fileName;
    std::vector<std::string> expected;  // sorted
    std::vector<std::string> actual;    // sorted
    bool operator==(const PostScriptNamesMismatch&) const = default;
  };
  struct VariationAxisUnavailable {
    std::string fileName;
    std::string axis;
    double requiredValue = 0;
    bool operator==(const VariationAxisUnavailable&) const = default;
  };
  struct RegisteredPostScriptNameUnavailable {
    std::string name;
    bool operator==(const RegisteredPostScriptNameUnavailable&) const = default;
  };

  std::variant<ResourceUnavailable, DescriptorUnavailable, PostScriptNamesMismatch, VariationAxisUnavailable,
               RegisteredPostScriptNameUnavailable>
      cause;
  bool operator==(const FigmaConversationFontValidationFailure&) const = default;
};

struct FigmaConversationFontPreparationFailure {
  struct Validation {
    FigmaConversationFontRole role;
    FigmaConversationFontValidationFailure failure;
    bool operator==(const Validation&) const = default;
  };
  // Registered, but not reachable by name afterwards.
  struct Registration {
    FigmaConversationFontRole role;
    std::string fileName;
    std::optional<int> registrationCode;  // only when registration failed with a code
    std::optional<FigmaConversationFontValidationFailure> verification;
    bool operator==(const Registration&) const = default;
  };
  struct BundleResourceDirectoryUnavailable {
    bool operator==(const BundleResourceDirectoryUnavailable&) const = default;
  };

  std::variant<Validation, Registration, BundleResourceDirectoryUnavailable> cause;
  bool operator==(const FigmaConversationFontPreparationFailure&) const = default;
};

struct FigmaConversationFontAvailability {
  struct Bundled {
    bool operator==(const Bundled&) const = default;
  };
  struct SystemFallback {
    FigmaConversationFontPreparationFailure failure;
    bool operator==(const SystemFallback&) const = default;
  };

  std::variant<Bundled, SystemFallback> state;
  bool bundled() const { return std::holds_alternative<Bundled>(state); }
  bool operator==(const FigmaConversationFontAvailability&) const = default;
};

struct FigmaConversationFontPreparationReport {
  FigmaConversationFontAvailability hero;
  FigmaConversationFontAvailability interface;

  // The report of this process: computed once, on first use from any thread, from the package's
  // resource directory, and never again.
  static const FigmaConversationFontPreparationReport& shared();
  // Validates, registers and verifies the hero font, then the interface font.
  static FigmaConversationFontPreparationReport prepare(const std::filesystem::path& resourceDirectory,
                                                        FontBackend& backend);
  static FigmaConversationFontPreparationReport withoutResourceDirectory();

  bool operator==(const FigmaConversationFontPreparationReport&) const = default;
};

}  // namespace wayfern
