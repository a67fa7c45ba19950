// The migration of a session file's compaction hashes: any bytes as a real session file in a runtime
// home of this run. None may crash; the replacements lie inside the bytes in file order without
// overlapping; once applied, nothing is left to replace; the file migrated holds exactly the replaced
// bytes, and the backup the bytes as they were.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/agent_runtime/process/migration/compaction_hash_replacements.hpp"
#include "app/agent_runtime/process/migration/compaction_metadata_file_migration.hpp"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

// Made once and never destroyed: the home is removed when the process exits.
const fs::path& runtimeHome() {
  static const fs::path& home = *new fs::path([] {
    auto made = fs::temp_directory_path() / ("corvane-talvo-migration-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(made / "sessions");
    std::atexit([] { fs::remove_all(runtimeHome()); });
    return made;
  }());
  return home;
}

std::string contentsOf(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void checkReplacements(std::string_view bytes, const std::vector<wayfern::Replacement>& replacements) {
  std::size_t end = 0;
  for (const auto& replacement : replacements) {
    if (replacement.range.lowerBound < end || replacement.range.upperBound < replacement.range.lowerBound ||
        replacement.range.upperBound > bytes.size()) {
      violated("the replacements overlap, run backwards or leave the bytes", bytes);
    }
    end = replacement.range.upperBound;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto replacements = wayfern::findCompactionHashReplacements(bytes);
  std::optional<std::string> migrated;
  if (replacements) {
    checkReplacements(bytes, *replacements);
    migrated = wayfern::applyReplacements(bytes, *replacements);
    const auto again = wayfern::findCompactionHashReplacements(*migrated);
    if (!again || !again->empty()) violated("a migrated file has more to migrate", bytes);
  }

  const fs::path file = runtimeHome() / "sessions" / "rollout-fuzz.jsonl";
  const fs::path backups = runtimeHome() / wayfern::compatibilityMigrationBackupsFolderName;
  fs::remove_all(backups);
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto changed = wayfern::migrateCompactionMetadata(file, runtimeHome());
  if (!changed) {
    if (migrated && std::holds_alternative<wayfern::MigrationFailure>(changed.error())) {
      violated("the file fails a migration its bytes pass", bytes);
    }
    return 0;
  }
  if (*changed && !migrated) violated("a file is changed whose bytes fail the migration", bytes);
  if (*changed && *migrated == bytes) violated("a file is rewritten with nothing to replace", bytes);
  const auto now = contentsOf(file);
  if (now != (*changed ? migrated.value_or(std::string(bytes)) : std::string(bytes))) {
    violated("the migrated file holds other bytes than the replaced ones", bytes);
  }
  if (*changed) {
    const auto backup = fs::directory_iterator(backups);
    if (backup == fs::directory_iterator() || contentsOf(backup->path()) != bytes) {
      violated("the backup does not hold the file as it was", bytes);
    }
  }
  return 0;
}
