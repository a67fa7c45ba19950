#pragma once
// The font backend over FreeType (faces, named instances, axes) and fontconfig (the application's own
// font set, which Pango and GTK draw from).
#include "app/shared_ui/style/font_backend.hpp"

namespace wayfern {

class FreeTypeFontBackend final : public FontBackend {
 public:
  std::optional<std::vector<FontFaceDescriptor>> descriptors(const std::filesystem::path& file) override;
  FontRegistrationResult registerForProcess(const std::filesystem::path& file, std::string_view family) override;
  std::optional<std::string> registeredPostScriptName(const std::string& name) override;
};

}  // namespace wayfern
