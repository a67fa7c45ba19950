#include "app/companion/bindings/thread_window_binding_file.hpp"

#include <cerrno>
#include <utility>

#include "foundation/contract/blocking_restriction.hpp"
#include "platform/private_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Failure = ThreadWindowBindingFileFailure;

constexpr ::mode_t kBindingFileMode = 0600;

}  // namespace

ThreadWindowBindingFile::ThreadWindowBindingFile(fs::path fileURL, foundation::AtomicFileWriter writeFile,
                                                 foundation::RegularFileReader readFile)
    : fileURL_(std::move(fileURL)), writeFile_(std::move(writeFile)), readFile_(std::move(readFile)) {
  if (!writeFile_) {
    writeFile_ = [](const fs::path& path, std::string_view bytes, const foundation::AtomicWriteOptions& options) {
      return foundation::writeFileAtomically(path, bytes, options);
    };
  }
  if (!readFile_) {
    readFile_ = [](const fs::path& path) { return foundation::readRegularFile(path, kMaximumBindingFileBytes); };
  }
}

std::expected<std::optional<std::string>, Failure> ThreadWindowBindingFile::read() const {
  // The binding store's executor is there to block for its reads and writes.
  const foundation::ScopedAllowBlocking onTheStoresExecutor;
  auto contents = readFile_(fileURL_);
  if (contents) return std::optional<std::string>(std::move(contents->bytes));
  switch (contents.error().kind) {
    case foundation::FileReadFailure::Kind::notFound: return std::optional<std::string>();
    // A file where a folder of the path should be: no binding file exists there either.
    case foundation::FileReadFailure::Kind::openFailed:
      if (contents.error().errorNumber == ENOTDIR) return std::optional<std::string>();
      break;
    case foundation::FileReadFailure::Kind::tooLarge: return std::unexpected(Failure{Failure::Kind::tooLarge});
    default: break;
  }
  return std::unexpected(Failure{Failure::Kind::readFailed, contents.error().errorNumber});
}

std::expected<void, Failure> ThreadWindowBindingFile::write(std::string_view bytes) const {
  const foundation::ScopedAllowBlocking onTheStoresExecutor;
  if (auto folders = platform::createMissingDirectories(fileURL_.parent_path()); !folders) {
    const int code = folders.error().errorNumber != 0 ? folders.error().errorNumber : ENOTDIR;
    return std::unexpected(Failure{Failure::Kind::directoryCreationFailed, code});
  }
  // A failure after the rename (the folder's sync) is reported too: the caller keeps its previous
  // contents, which its next write puts back in place.
  if (auto written = writeFile_(fileURL_, bytes, {.mode = kBindingFileMode}); !written) {
    return std::unexpected(Failure{Failure::Kind::writeFailed, written.error().errorNumber});
  }
  return {};
}

}  // namespace wayfern
