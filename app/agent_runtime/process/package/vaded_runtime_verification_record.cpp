#include "app/agent_runtime/process/package/vaded_runtime_verification_record.hpp"

#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <utility>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kLargestRecord = 1 << 20;

std::optional<VadedRuntimeVerificationRecord> decodeRecord(std::string_view text) {
  const auto json = foundation::readJson(text);
  if (!json) return std::nullopt;
  const auto* key = json->findString("key");
  const auto* files = json->find("files");
  if (key == nullptr || files == nullptr || files->ifObject() == nullptr) return std::nullopt;
  VadedRuntimeVerificationRecord record{*key, {}};
  for (const auto& [path, stamp] : *files->ifObject()) {
    if (stamp.ifString() == nullptr) return std::nullopt;
    record.files.emplace(path, *stamp.ifString());
  }
  return record;
}

}  // namespace

std::string vadedRuntimeFileStamp(const struct stat& status) {
  std::array<char, 7 * 21> text{};
  char* end = text.data();
  const auto add = [&](auto field) {
    if (end != text.data()) *end++ = ':';
    end = std::to_chars(end, text.data() + text.size(), field).ptr;
  };
  add(static_cast<std::int32_t>(status.st_dev));
  add(static_cast<std::uint64_t>(status.st_ino));
  add(static_cast<std::int64_t>(status.st_size));
  add(static_cast<std::int64_t>(status.st_mtim.tv_sec));
  add(static_cast<std::int64_t>(status.st_mtim.tv_nsec));
  add(static_cast<std::int64_t>(status.st_ctim.tv_sec));
  add(static_cast<std::int64_t>(status.st_ctim.tv_nsec));
  return std::string(text.data(), end);
}

std::optional<VadedRuntimeVerificationRecord> readVadedRuntimeVerificationRecord(const std::filesystem::path& path) {
  const auto contents = foundation::readRegularFile(path, kLargestRecord, foundation::SymbolicLinks::refuse);
  if (!contents) return std::nullopt;
  if (contents->status.st_uid != ::geteuid() || (contents->status.st_mode & 07777) != 0600) return std::nullopt;
  return decodeRecord(contents->bytes);
}

void writeVadedRuntimeVerificationRecord(const std::filesystem::path& path, const VadedRuntimeVerificationRecord& record) {
  foundation::JsonObject files;
  for (const auto& [file, stamp] : record.files) files.emplace(file, foundation::Json(stamp));
  // Only a number that is not finite fails to write, and the record holds none.
  const auto text = foundation::writeJson(foundation::Json(
      foundation::JsonObject{{"files", foundation::Json(std::move(files))}, {"key", foundation::Json(record.key)}}));
  if (!text) return;
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  (void)foundation::writeFileAtomically(path, *text, {.mode = 0600});
}

}  // namespace wayfern
