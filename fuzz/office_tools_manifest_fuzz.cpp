// Any bytes as the unpacked office tools runtime's "manifest.json", in a real runtime directory of this run
// that holds two files, checked with settings that pin these very bytes (as the published package pins its
// manifest). None may crash; a decoded manifest writes and reads back as itself; a runtime that passes has
// a manifest of schema 1 whose every entry is a safe relative path, listed once.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/agent_tools/office_tools/integrity/macos_office_tools_integrity.hpp"
#include "app/agent_tools/office_tools/integrity/office_tools_manifest.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

void writeFile(const fs::path& path, std::string_view bytes, mode_t mode) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ::chmod(path.c_str(), mode);
}

// Made once and never destroyed: the directory is removed when the process exits.
const fs::path& runtime() {
  static const fs::path& directory = *new fs::path([] {
    auto made = fs::temp_directory_path() / ("corvane-talvo-office-manifest-fuzz-" + std::to_string(::getpid()));
    writeFile(made / "bin/office-tools", "#!/bin/sh\n", 0755);
    writeFile(made / ".hidden/data.txt", "data", 0640);
    std::atexit([] { fs::remove_all(runtime()); });
    return made;
  }());
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<wayfern::OfficeToolsManifest> manifest;
  if (auto json = foundation::readJson(bytes, {.maximumDepth = 8})) {
    if (auto decoded = foundation::decodeJSON<wayfern::OfficeToolsManifest>(*json)) {
      const auto again = foundation::decodeJSON<wayfern::OfficeToolsManifest>(toJSON(*decoded));
      if (!again || *again != *decoded) violated("a decoded manifest does not read back as itself", bytes);
      manifest = std::move(*decoded);
    }
  }
  writeFile(runtime() / "manifest.json", bytes, 0644);
  wayfern::OfficeToolsReleaseSettings settings;
  settings.manifestSHA256 = foundation::sha256Hex(bytes);
  settings.manifestEntryCount = manifest ? static_cast<std::int64_t>(manifest->files.size()) : 0;
  if (!wayfern::MacOSOfficeToolsIntegrity(settings).verifyRuntime(runtime())) return 0;
  if (!manifest || manifest->schemaVersion != 1) violated("a runtime passed without a manifest of schema 1", bytes);
  std::set<std::string> paths;
  for (const auto& entry : manifest->files) {
    if (!wayfern::MacOSOfficeToolsIntegrity::isSafeRelativePath(entry.path) || !paths.insert(entry.path).second) {
      violated("a runtime passed with an unsafe or repeated entry", bytes);
    }
  }
  return 0;
}
