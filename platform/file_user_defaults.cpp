#include "platform/file_user_defaults.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>  // renameat2

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/application_locations.hpp"
#include "foundation/text/errno_text.hpp"
#include "platform/private_directory.hpp"
#include "platform/utc_time_text.hpp"

namespace platform {

namespace fs = std::filesystem;
using DefaultsFailureKind = UserDefaultsFailure::Kind;

namespace {

fs::path domainFile(const fs::path& directory, std::string_view domain) {
  return directory / (std::string(domain) + ".json");
}

std::unexpected<UserDefaultsFailure> invalidDomain(std::string_view domain) {
  return std::unexpected(UserDefaultsFailure{
      DefaultsFailureKind::invalidDomain, std::string(domain), {},
      "use only letters, digits, \".\", \"-\" and \"_\" (at most " + std::to_string(kMaximumDomainBytes) +
          " bytes), and neither \".\" nor \"..\""});
}

}  // namespace

FileUserDefaults::FileUserDefaults(std::string domain, fs::path directory)
    : domain_(std::move(domain)), directory_(std::move(directory)), file_(domainFile(directory_, domain_)) {}

std::expected<std::unique_ptr<FileUserDefaults>, UserDefaultsFailure> FileUserDefaults::open(fs::path directory,
                                                                                            std::string_view domain) {
  if (!isValidUserDefaultsDomain(domain)) return invalidDomain(domain);
  std::unique_ptr<FileUserDefaults> defaults(new FileUserDefaults(std::string(domain), std::move(directory)));
  {
    const std::lock_guard lock(defaults->mutex_);
    if (auto loaded = defaults->refreshLocked(); !loaded) return std::unexpected(std::move(loaded).error());
  }
  return defaults;
}

std::expected<std::unique_ptr<FileUserDefaults>, UserDefaultsFailure> FileUserDefaults::openForUser(
    const ApplicationLocations& locations, std::string_view domain) {
  auto directory = locations.configuration();
  if (!directory) {
    return std::unexpected(UserDefaultsFailure{
        DefaultsFailureKind::locationUnavailable, std::string(domain), {}, directory.error().describe()});
  }
  return open(std::move(*directory), domain);
}

std::expected<fs::path, UserDefaultsFailure> FileUserDefaults::setAsideUnloadableFile(
    const fs::path& directory, std::string_view domain, std::chrono::system_clock::time_point now) {
  if (!isValidUserDefaultsDomain(domain)) return invalidDomain(domain);
  const fs::path source = domainFile(directory, domain);
  // The time in the name is sortable and holds no character that file names or shells mind.
  const fs::path destination = directory / (std::string(domain) + ".json.corrupt-" +
                                            utcTimeText(now, "%Y%m%dT%H%M%S", UtcTimePrecision::milliseconds));
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
    const int error = errno;
    return std::unexpected(UserDefaultsFailure{DefaultsFailureKind::setAsideFailed, std::string(domain), source,
                                               "cannot move it to \"" + destination.string() + "\": " +
                                                   foundation::errnoText(error)});
  }
  return destination;
}

FileUserDefaults::FileIdentity FileUserDefaults::identityOf(const struct ::stat& status) {
  return FileIdentity{true,
                      static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino),
                      static_cast<std::int64_t>(status.st_size),
                      static_cast<std::int64_t>(status.st_mtim.tv_sec),
                      static_cast<std::int64_t>(status.st_mtim.tv_nsec),
                      static_cast<std::int64_t>(status.st_ctim.tv_sec),
                      static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

UserDefaultsFailure FileUserDefaults::failure(DefaultsFailureKind kind, std::string reason) const {
  return UserDefaultsFailure{kind, domain_, file_, std::move(reason)};
}

std::expected<void, UserDefaultsFailure> FileUserDefaults::refreshLocked() const {
  const auto forgetFile = [this] {
    values_.clear();
    loadedIdentity_ = FileIdentity{};
    loadFailure_.reset();
  };
  struct ::stat status {};
  if (::stat(file_.c_str(), &status) != 0) {
    // ENOTDIR: something on the way is no directory, so there is no file; saving will say why.
    const int error = errno;
    if (error != ENOENT && error != ENOTDIR)
      return std::unexpected(failure(DefaultsFailureKind::fileUnreadable, foundation::errnoText(error)));
    forgetFile();
    return {};
  }
  const FileIdentity identity = identityOf(status);
  if (loadedIdentity_ == identity) {
    if (loadFailure_) return std::unexpected(*loadFailure_);
    return {};
  }
  // The values last loaded stay in place; the failure is kept for this file so it is not read again.
  const auto rejectFile = [&](DefaultsFailureKind kind, std::string reason) -> std::unexpected<UserDefaultsFailure> {
    loadedIdentity_ = identity;
    loadFailure_ = failure(kind, std::move(reason));
    return std::unexpected(*loadFailure_);
  };

  auto contents = foundation::readRegularFile(file_, kMaximumFileBytes);
  if (!contents) {
    if (contents.error().kind == foundation::FileReadFailure::Kind::notFound) {  // removed since the stat
      forgetFile();
      return {};
    }
    return rejectFile(DefaultsFailureKind::fileUnreadable, contents.error().describe());
  }
  foundation::JsonReadOptions options;
  options.maximumDepth = kMaximumDepth;
  options.duplicateMembers = foundation::DuplicateMemberPolicy::reject;
  options.allowScalarTopLevel = false;
  auto document = foundation::readJson(contents->bytes, options);
  if (!document)
    return rejectFile(DefaultsFailureKind::fileCorrupt, std::string(foundation::describe(document.error())));
  foundation::JsonObject* entries = document->ifObject();
  if (entries == nullptr) {
    return rejectFile(DefaultsFailureKind::fileCorrupt,
                      "it holds " + std::string(foundation::kindName(document->kind())) + ", not an object");
  }
  values_ = std::move(*entries);
  loadedIdentity_ = identityOf(contents->status);
  loadFailure_.reset();
  return {};
}

std::expected<void, UserDefaultsFailure> FileUserDefaults::saveLocked(foundation::JsonObject next) {
  const auto text = foundation::writeJson(foundation::Json(next));
  if (!text) return std::unexpected(failure(DefaultsFailureKind::valueNotStorable, "a number is not finite"));
  if (text->size() > kMaximumFileBytes) {
    return std::unexpected(failure(DefaultsFailureKind::valueNotStorable, "the domain would exceed " +
                                                               std::to_string(kMaximumFileBytes) + " bytes"));
  }
  if (auto created = createMissingDirectories(directory_); !created) {
    return std::unexpected(failure(DefaultsFailureKind::writeFailed, created.error().describe()));
  }
  // Whatever happened, the file is read again before it is next used.
  loadedIdentity_.reset();
  if (auto written = foundation::writeFileAtomically(file_, *text, {.mode = 0600}); !written) {
    return std::unexpected(failure(DefaultsFailureKind::writeFailed, written.error().describe()));
  }
  values_ = std::move(next);
  return {};
}

std::optional<foundation::Json> FileUserDefaults::value(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  // A file that became unreadable keeps the values last loaded in use.
  (void)refreshLocked();
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::expected<void, UserDefaultsFailure> FileUserDefaults::store(std::string key, foundation::Json value) {
  const std::lock_guard lock(mutex_);
  if (auto current = refreshLocked(); !current) return current;
  if (const auto found = values_.find(key); found != values_.end() && found->second == value) return {};
  foundation::JsonObject next = values_;
  next.insert_or_assign(std::move(key), std::move(value));
  return saveLocked(std::move(next));
}

std::expected<void, UserDefaultsFailure> FileUserDefaults::remove(std::string_view key) {
  const std::lock_guard lock(mutex_);
  if (auto current = refreshLocked(); !current) return current;
  const auto found = values_.find(key);
  if (found == values_.end()) return {};
  foundation::JsonObject next = values_;
  next.erase(std::string(key));
  return saveLocked(std::move(next));
}

}  // namespace platform
