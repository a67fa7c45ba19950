// Any bytes as a settings file: the readers of every schema give a snapshot or a typed failure
// (decodingFailed or validation), never crash, and never write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/home_settings/settings_store/legacy_settings_envelope.hpp"
#include "app/home_settings/settings_store/persisted_settings_envelope.hpp"
#include "app/home_settings/settings_store/settings_file.hpp"

namespace {

const wayfern::SettingsFile& settingsFile() {
  // Reading never writes: a write here is a fault.
  static const wayfern::SettingsFile file(
      "/nonexistent/Corvane Talvo/Settings/settings-v1.json",
      [](const std::filesystem::path&, std::string_view,
         const foundation::AtomicWriteOptions&) -> std::expected<void, foundation::AtomicWriteFailure> { std::abort(); });
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using Case = wayfern::SettingsStoreFailure::Case;

  const auto current = settingsFile().decodeCurrentEnvelope(bytes);
  if (current) {
    // What was accepted writes and reads back as itself.
    const auto encoded = settingsFile().encodeEnvelope(*current);
    if (encoded && settingsFile().decodeCurrentEnvelope(*encoded) != current) std::abort();
  } else if (current.error().kind() != Case::decodingFailed && current.error().kind() != Case::validation) {
    std::abort();
  }

  if (const auto document = wayfern::readSettingsDocument(bytes)) {
    const auto version = wayfern::decodeSettingsSchemaHeader(*document);
    if (version && wayfern::isMigratedSettingsSchemaVersion(*version)) {
      if (auto legacy = wayfern::decodeLegacySettingsEnvelope(*version, *document)) {
        (void)wayfern::WayfernSettingsValues::validate(legacy->values);
      }
    }
  }
  return 0;
}
