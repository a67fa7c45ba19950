#include "app/conversation/desktop_services/pasted_text/conversation_pasted_text_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using Error = ConversationPastedTextStoreError;
using Failure = ConversationPastedTextStoreFailure;
namespace fs = std::filesystem;

Error systemError(std::string_view what, const fs::path& path, int errorNumber) {
  return Error::system(fmt::format("{} {}: {}", what, path.string(), foundation::errnoText(errorNumber)));
}

Error cancelledError() { return Error::system("the pasted text was not stored: the command was cancelled"); }

// The path with every symbolic link resolved, or the error of resolving it.
std::expected<fs::path, int> resolvedPath(const fs::path& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::unexpected(errno);
  return fs::path(resolved);
}

// Makes the missing folders of `folder`, each 0700; folders already there are left as they are.
std::expected<void, Error> makeFolders(const fs::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) == 0) return {};
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    if (auto parent = makeFolders(folder.parent_path()); !parent) return parent;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(systemError("cannot create", folder, errno));
  if (::chmod(folder.c_str(), 0700) != 0) return std::unexpected(systemError("cannot restrict", folder, errno));
  return {};
}

std::expected<void, Error> validateRegularFile(const fs::path& file) {
  const auto resolved = resolvedPath(file);
  if (!resolved) return std::unexpected(systemError("cannot read", file, resolved.error()));
  if (*resolved != file) return std::unexpected(Error::of(Failure::invalidFile));
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) return std::unexpected(systemError("cannot read", file, errno));
  if (!S_ISREG(status.st_mode)) return std::unexpected(Error::of(Failure::invalidFile));
  return {};
}

std::expected<ConversationPastedTextStore::Created, Error> writeRecord(const fs::path& root, const std::string& text) {
  if (auto made = makeFolders(root); !made) return std::unexpected(made.error());
  const auto resolvedRoot = resolvedPath(root);
  if (!resolvedRoot) return std::unexpected(systemError("cannot resolve", root, resolvedRoot.error()));
  if (*resolvedRoot != root) return std::unexpected(Error::of(Failure::invalidFile));
  const fs::path folder = root / foundation::Uuid::random().lowercaseText();
  if (::mkdir(folder.c_str(), 0700) != 0) return std::unexpected(systemError("cannot create", folder, errno));
  const auto removeFolder = [&folder] {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  };
  if (::chmod(folder.c_str(), 0700) != 0) {
    const int error = errno;
    removeFolder();
    return std::unexpected(systemError("cannot restrict", folder, error));
  }
  const auto record = makePastedTextRecord(text);
  const fs::path textFile = folder / ConversationPastedTextStore::textFileName;
  const foundation::AtomicWriteOptions privateFile{.mode = 0600};
  const std::string metadata = encodePastedTextRecord(record);
  for (const auto& [file, bytes] : {std::pair{textFile, std::string_view(text)},
                                    std::pair{folder / ConversationPastedTextStore::metadataFileName,
                                              std::string_view(metadata)}}) {
    if (auto written = foundation::writeFileAtomically(file, bytes, privateFile); !written) {
      removeFolder();
      return std::unexpected(Error::system(written.error().describe()));
    }
  }
  return ConversationPastedTextStore::Created{textFile.string(), record};
}

std::expected<std::optional<ConversationPastedTextRecord>, Error> describeRecord(const fs::path& root,
                                                                                 const std::string& path) {
  const auto textFile = ConversationPastedTextStore::locateTextFile(root, path);
  if (!textFile) return std::optional<ConversationPastedTextRecord>{};
  const fs::path metadata = textFile->parent_path() / ConversationPastedTextStore::metadataFileName;
  if (auto valid = validateRegularFile(metadata); !valid) return std::unexpected(valid.error());
  auto contents = foundation::readRegularFile(metadata, ConversationPastedTextStore::largestMetadataFile,
                                              foundation::SymbolicLinks::refuse);
  if (!contents) {
    if (contents.error().kind == foundation::FileReadFailure::Kind::tooLarge ||
        contents.error().kind == foundation::FileReadFailure::Kind::notRegularFile) {
      return std::unexpected(Error::of(Failure::invalidFile));
    }
    return std::unexpected(Error::system(contents.error().describe()));
  }
  auto record = decodePastedTextRecord(contents->bytes);
  if (!record) return std::unexpected(Error::system(fmt::format("{}: {}", metadata.string(), record.error())));
  if (record->version != ConversationPastedTextRecord::currentVersion ||
      record->characterCount < ConversationPastedTextStore::shortestStoredText ||
      foundation::text::graphemeCount(record->preview) > ConversationPastedTextRecord::longestPreview) {
    return std::unexpected(Error::of(Failure::invalidFile));
  }
  if (auto valid = validateRegularFile(*textFile); !valid) return std::unexpected(valid.error());
  return std::optional(std::move(*record));
}

std::expected<std::string, Error> readRecordText(const fs::path& root, const std::string& path) {
  auto described = describeRecord(root, path);
  if (!described) return std::unexpected(described.error());
  const auto textFile = ConversationPastedTextStore::locateTextFile(root, path);
  if (!*described || !textFile) return std::unexpected(Error::of(Failure::invalidFile));
  const auto& record = **described;
  if (record.characterCount > ConversationPastedTextStore::largestRestoredText) {
    return std::unexpected(Error::of(Failure::tooLargeToRestore));
  }
  auto contents = foundation::readRegularFile(*textFile, ConversationPastedTextStore::largestRestoredFile,
                                              foundation::SymbolicLinks::refuse);
  if (!contents) {
    if (contents.error().kind == foundation::FileReadFailure::Kind::tooLarge) {
      return std::unexpected(Error::of(Failure::tooLargeToRestore));
    }
    return std::unexpected(Error::system(contents.error().describe()));
  }
  if (foundation::sha256Hex(contents->bytes) != record.sha256 || !foundation::text::isValidUTF8(contents->bytes) ||
      static_cast<std::int64_t>(foundation::text::utf16Length(contents->bytes)) != record.characterCount) {
    return std::unexpected(Error::of(Failure::contentChanged));
  }
  return std::move(contents->bytes);
}

}  // namespace

ConversationPastedTextStore::ConversationPastedTextStore(boost::asio::any_io_executor executor,
                                                         foundation::BlockingExecutor& blocking, fs::path root)
    : Actor(std::move(executor)), blocking_(blocking), root_(std::move(root)) {}

std::optional<fs::path> ConversationPastedTextStore::locateTextFile(const fs::path& root, std::string_view path) {
  const fs::path given(path);
  if (!given.is_absolute() || given.lexically_normal().string() != path) return std::nullopt;
  if (given.filename() != textFileName) return std::nullopt;
  const fs::path folder = given.parent_path();
  if (!foundation::Uuid::parse(folder.filename().string())) return std::nullopt;
  if (folder.parent_path() != root) return std::nullopt;
  return given;
}

boost::asio::awaitable<ConversationPastedTextStore::Outcome<ConversationPastedTextStore::Created>>
ConversationPastedTextStore::create(std::string text) {
  return onStrand([this, text = std::move(text)]() -> boost::asio::awaitable<Outcome<Created>> {
    if (static_cast<std::int64_t>(foundation::text::utf16Length(text)) < shortestStoredText) {
      co_return std::unexpected(Error::of(Failure::invalidRequest));
    }
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return std::unexpected(cancelledError());
    auto writing = blocking_.run([root = root_, text] { return writeRecord(root, text); });
    auto created = co_await std::move(writing);
    if (created && foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
      // A cancelled store leaves nothing behind, as a failed one.
      auto removal = blocking_.run([folder = fs::path(created->path).parent_path()] {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
      });
      co_await std::move(removal);
      co_return std::unexpected(cancelledError());
    }
    co_return created;
  });
}

boost::asio::awaitable<ConversationPastedTextStore::Outcome<std::optional<ConversationPastedTextRecord>>>
ConversationPastedTextStore::describe(std::string path) {
  return onStrand([this, path = std::move(path)]() -> boost::asio::awaitable<Outcome<std::optional<ConversationPastedTextRecord>>> {
    if (!locateTextFile(root_, path)) co_return std::optional<ConversationPastedTextRecord>{};
    auto describing = blocking_.run([root = root_, path] { return describeRecord(root, path); });
    co_return co_await std::move(describing);
  });
}

boost::asio::awaitable<ConversationPastedTextStore::Outcome<std::string>> ConversationPastedTextStore::read(std::string path) {
  return onStrand([this, path = std::move(path)]() -> boost::asio::awaitable<Outcome<std::string>> {
    auto reading = blocking_.run([root = root_, path] { return readRecordText(root, path); });
    co_return co_await std::move(reading);
  });
}

}  // namespace wayfern
