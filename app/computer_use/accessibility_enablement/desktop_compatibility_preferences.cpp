#include "app/computer_use/accessibility_enablement/desktop_compatibility_preferences.hpp"

#include "app/computer_use/accessibility_enablement/compatibility_assertion.hpp"

namespace wayfern {

namespace {

class DesktopCompatibilityDomain final : public CompatibilityPreferenceDomain {
 public:
  DesktopCompatibilityDomain(platform::BooleanDesktopSetting toolkitAccessibility,
                             std::optional<platform::BooleanDesktopSetting> screenReader)
      : toolkitAccessibility_(std::move(toolkitAccessibility)), screenReader_(std::move(screenReader)) {}

  // Absent while no value is stored, so that putting the key back drops the stored value again.
  std::optional<foundation::Json> value(std::string_view key) override {
    if (key != kCompatibilityKey) return std::nullopt;
    if (toolkitAccessibility_.value() || (screenReader_ && screenReader_->value())) return foundation::Json(true);
    const auto stored = toolkitAccessibility_.storedValue();
    if (!stored) return std::nullopt;
    return foundation::Json(*stored);
  }
  // The assertion writes true, or the Boolean it read before.
  void setValue(std::string_view key, const foundation::Json& value) override {
    const auto* flag = value.ifBool();
    if (key != kCompatibilityKey || flag == nullptr) return;
    toolkitAccessibility_.setValue(*flag);
  }
  void removeValue(std::string_view key) override {
    if (key == kCompatibilityKey) toolkitAccessibility_.reset();
  }

 private:
  platform::BooleanDesktopSetting toolkitAccessibility_;
  std::optional<platform::BooleanDesktopSetting> screenReader_;
};

}  // namespace

DesktopCompatibilityPreferences::DesktopCompatibilityPreferences()
    : settings_(std::make_unique<platform::DesktopSettings>()) {}

DesktopCompatibilityPreferences::DesktopCompatibilityPreferences(const std::filesystem::path& schemaDirectory,
                                                                 const std::filesystem::path& keyFile)
    : settings_(std::make_unique<platform::DesktopSettings>(schemaDirectory, keyFile)) {}

std::shared_ptr<CompatibilityPreferenceDomain> DesktopCompatibilityPreferences::open(std::string_view domain) {
  if (domain != kCompatibilityDomain) return nullptr;
  auto toolkitAccessibility = settings_->boolean(kToolkitAccessibilitySchema, kToolkitAccessibilityKey);
  if (!toolkitAccessibility) return nullptr;
  return std::make_shared<DesktopCompatibilityDomain>(std::move(*toolkitAccessibility),
                                                      settings_->boolean(kScreenReaderSchema, kScreenReaderKey));
}

}  // namespace wayfern
