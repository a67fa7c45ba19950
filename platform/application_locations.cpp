#include "platform/application_locations.hpp"

#include <unistd.h>

#include <string>
#include <utility>

#include "platform/private_directory.hpp"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::expected<fs::path, LocationFailure> inside(std::expected<fs::path, LocationFailure> base, std::string_view name) {
  if (!base) return base;
  return *base / name;
}

}  // namespace

ApplicationLocations::ApplicationLocations(Environment environment, fs::path sharedTemporaryDirectory)
    : environment_(std::move(environment)), sharedTemporaryDirectory_(std::move(sharedTemporaryDirectory)) {}

std::optional<fs::path> ApplicationLocations::absoluteValue(std::string_view variable) const {
  auto value = environment_.value(variable);
  if (!value || value->empty()) return std::nullopt;
  fs::path path(std::move(*value));
  // Relative values are invalid and are ignored, as if the variable were not set.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::expected<fs::path, LocationFailure> ApplicationLocations::baseDirectory(std::string_view variable,
                                                                           std::string_view defaultUnderHome) const {
  if (auto path = absoluteValue(variable)) return std::move(*path);
  if (auto home = absoluteValue("HOME")) return *home / defaultUnderHome;
  return std::unexpected(LocationFailure{LocationFailure::Kind::homeUnavailable, fs::path(variable)});
}

std::expected<fs::path, LocationFailure> ApplicationLocations::dataHome() const {
  return baseDirectory("XDG_DATA_HOME", ".local/share");
}

std::expected<fs::path, LocationFailure> ApplicationLocations::cacheHome() const {
  return baseDirectory("XDG_CACHE_HOME", ".cache");
}

std::expected<fs::path, LocationFailure> ApplicationLocations::configHome() const {
  return baseDirectory("XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> ApplicationLocations::runtimeDirectory() const { return absoluteValue("XDG_RUNTIME_DIR"); }

std::expected<fs::path, LocationFailure> ApplicationLocations::applicationSupport() const {
  return inside(dataHome(), kApplicationSupportFolderName);
}

std::expected<fs::path, LocationFailure> ApplicationLocations::caches() const {
  return inside(cacheHome(), kApplicationFolderName);
}

std::expected<fs::path, LocationFailure> ApplicationLocations::configuration() const {
  return inside(configHome(), kApplicationFolderName);
}

std::expected<fs::path, LocationFailure> ApplicationLocations::privateTemporaryRoot() const {
  const fs::path root = [&] {
    if (auto runtime = runtimeDirectory()) return *runtime / kApplicationFolderName;
    // A shared directory: the name carries the user id, and the verification below rejects a
    // directory that someone else prepared under that name.
    return sharedTemporaryDirectory_ /
           (std::string(kApplicationFolderName) + "-" + std::to_string(::geteuid()));
  }();
  if (auto verified = ensurePrivateDirectory(root); !verified) return std::unexpected(std::move(verified).error());
  return root;
}

}  // namespace platform
