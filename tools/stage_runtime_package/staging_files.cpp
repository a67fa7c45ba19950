#include "tools/stage_runtime_package/staging_files.hpp"

#include "app/agent_runtime/process/package/vaded_file_digest.hpp"
#include "foundation/files/atomic_file.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::staging {
namespace {

namespace fs = std::filesystem;
using Failed = std::unexpected<StagingFailure>;

constexpr fs::perms kExecutableMode = fs::perms(0755);
constexpr foundation::AtomicWriteOptions kDataFile{.mode = 0644};

}  // namespace

StagingFailure fileSystemFailure(const std::string& what, const fs::path& path, const std::error_code& error) {
  return {what + " " + path.string() + ": " + error.message()};
}

std::expected<void, StagingFailure> createDirectories(const fs::path& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) return Failed(fileSystemFailure("cannot create", directory, error));
  return {};
}

std::expected<void, StagingFailure> writeJsonFile(const fs::path& file, const foundation::Json& value) {
  const auto text = foundation::writeJson(value);
  if (!text) return Failed(StagingFailure{"cannot encode " + file.string()});
  if (auto created = createDirectories(file.parent_path()); !created) return created;
  if (auto written = foundation::writeFileAtomically(file, *text + "\n", kDataFile); !written) {
    return Failed(StagingFailure{written.error().describe()});
  }
  return {};
}

std::expected<void, StagingFailure> installExecutable(const fs::path& source, const fs::path& destination) {
  if (auto created = createDirectories(destination.parent_path()); !created) return created;
  std::error_code error;
  fs::copy_file(source, destination, error);
  if (!error) fs::permissions(destination, kExecutableMode, error);
  if (error) return Failed(fileSystemFailure("cannot install " + source.string() + " as", destination, error));
  return {};
}

std::expected<void, StagingFailure> copyTree(const fs::path& source, const fs::path& destination,
                                             const std::string& what) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(source, error))) {
    return Failed(StagingFailure{"the " + what + "s " + source.string() + " are not a directory"});
  }
  if (auto created = createDirectories(destination); !created) return created;
  fs::recursive_directory_iterator entries(source, error);
  for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
    const fs::path relative = entries->path().lexically_relative(source);
    const fs::path target = destination / relative;
    const auto status = entries->symlink_status(error);
    if (error) break;
    if (fs::is_directory(status)) {
      fs::create_directory(target, error);
    } else if (fs::is_regular_file(status)) {
      fs::copy_file(entries->path(), target, error);
      if (!error) fs::permissions(target, fs::perms(0644), error);
    } else {
      return Failed(StagingFailure{"the " + what + " " + entries->path().string() +
                                   " is not a regular file or directory; the package carries only those"});
    }
    if (error) return Failed(fileSystemFailure("cannot copy the " + what, entries->path(), error));
  }
  if (error) return Failed(fileSystemFailure("cannot list the " + what + "s", source, error));
  return {};
}

std::expected<VadedRuntimeDigest, StagingFailure> digestOf(const fs::path& file, std::string label) {
  auto digest = fileSHA256HexDigest(file, std::move(label));
  if (!digest) return Failed(StagingFailure{"cannot digest " + file.string() + ": " + digest.error().plainText()});
  return std::move(*digest);
}

}  // namespace wayfern::staging
