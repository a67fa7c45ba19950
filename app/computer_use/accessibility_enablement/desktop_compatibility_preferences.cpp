#include "app/computer_use/accessibility_enablement/desktop_compatibility_preferences.hpp"

#include <system_error>

#include "app/computer_use/accessibility_enablement/compatibility_assertion.hpp"
#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {

namespace {

// The restore record's texts: the stored value to put back, or none stored.
constexpr std::string_view kRecordedOff = "false\n";
constexpr std::string_view kRecordedUnset = "unset\n";

bool writeRestoreRecord(const std::optional<std::filesystem::path>& record, std::string_view bytes) {
  if (!record) return false;
  std::error_code ignored;
  std::filesystem::create_directories(record->parent_path(), ignored);
  return foundation::writeFileAtomically(*record, bytes).has_value();
}

class DesktopCompatibilityDomain final : public CompatibilityPreferenceDomain {
 public:
  DesktopCompatibilityDomain(platform::BooleanDesktopSetting toolkitAccessibility,
                             std::optional<platform::BooleanDesktopSetting> screenReader,
                             std::optional<std::filesystem::path> restoreRecord)
      : toolkitAccessibility_(std::move(toolkitAccessibility)),
        screenReader_(std::move(screenReader)),
        restoreRecord_(std::move(restoreRecord)) {}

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
    if (!*flag) {
      toolkitAccessibility_.setValue(false);
      removeRestoreRecord();
      return;
    }
    // The assertion reads back what it wrote: a key left off reports the assertion unconfirmed.
    const auto before = toolkitAccessibility_.storedValue();
    if (!before.value_or(false) && !writeRestoreRecord(restoreRecord_, before ? kRecordedOff : kRecordedUnset)) return;
    toolkitAccessibility_.setValue(true);
  }
  void removeValue(std::string_view key) override {
    if (key != kCompatibilityKey) return;
    toolkitAccessibility_.reset();
    removeRestoreRecord();
  }

 private:
  void removeRestoreRecord() {
    std::error_code ignored;
    if (restoreRecord_) std::filesystem::remove(*restoreRecord_, ignored);
  }

  platform::BooleanDesktopSetting toolkitAccessibility_;
  std::optional<platform::BooleanDesktopSetting> screenReader_;
  std::optional<std::filesystem::path> restoreRecord_;
};

std::optional<std::filesystem::path> applicationRestoreRecord() {
  const auto folder = platform::ApplicationLocations().applicationSupport();
  if (!folder) return std::nullopt;
  return *folder / kToolkitAccessibilityRestoreRecordName;
}

}  // namespace

DesktopCompatibilityPreferences::DesktopCompatibilityPreferences()
    : DesktopCompatibilityPreferences(std::make_unique<platform::DesktopSettings>(), applicationRestoreRecord()) {}

DesktopCompatibilityPreferences::DesktopCompatibilityPreferences(const std::filesystem::path& schemaDirectory,
                                                                 const std::filesystem::path& keyFile,
                                                                 std::filesystem::path restoreRecord)
    : DesktopCompatibilityPreferences(std::make_unique<platform::DesktopSettings>(schemaDirectory, keyFile),
                                      std::move(restoreRecord)) {}

DesktopCompatibilityPreferences::DesktopCompatibilityPreferences(std::unique_ptr<platform::DesktopSettings> settings,
                                                                 std::optional<std::filesystem::path> restoreRecord)
    : settings_(std::move(settings)), restoreRecord_(std::move(restoreRecord)) {
  putBackAfterAnEarlierRun();
}

std::shared_ptr<CompatibilityPreferenceDomain> DesktopCompatibilityPreferences::open(std::string_view domain) {
  if (domain != kCompatibilityDomain) return nullptr;
  auto toolkitAccessibility = settings_->boolean(kToolkitAccessibilitySchema, kToolkitAccessibilityKey);
  if (!toolkitAccessibility) return nullptr;
  return std::make_shared<DesktopCompatibilityDomain>(
      std::move(*toolkitAccessibility), settings_->boolean(kScreenReaderSchema, kScreenReaderKey), restoreRecord_);
}

// As when an assertion ends: only a key that still reads true is put back.
void DesktopCompatibilityPreferences::putBackAfterAnEarlierRun() {
  if (!restoreRecord_) return;
  const auto recorded = foundation::readRegularFile(*restoreRecord_, 64);
  if (!recorded) return;
  const auto domain = open(kCompatibilityDomain);
  if (!domain) return;
  const auto current = domain->value(kCompatibilityKey);
  const bool stillOn = current && current->ifBool() != nullptr && *current->ifBool();
  if (stillOn && recorded->bytes == kRecordedOff) {
    domain->setValue(kCompatibilityKey, false);
  } else if (stillOn && recorded->bytes == kRecordedUnset) {
    domain->removeValue(kCompatibilityKey);
  }
  std::error_code ignored;
  std::filesystem::remove(*restoreRecord_, ignored);
}

}  // namespace wayfern
