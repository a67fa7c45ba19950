#pragma once
// The per-user places every program of the application uses, so the application and its helpers agree:
// the XDG base directories (only absolute values count; otherwise the defaults under HOME) and the
// application's own directories inside them.
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/environment.hpp"
#include "platform/location_failure.hpp"

namespace platform {

// The application's folder in Application Support (the data home).
inline constexpr std::string_view kApplicationSupportFolderName = "Corvane Talvo";
// The application's folder in the cache, configuration and runtime directories.
inline constexpr std::string_view kApplicationFolderName = "corvane-talvo";

class ApplicationLocations {
 public:
  // `sharedTemporaryDirectory` holds the private temporary root when there is no runtime directory.
  explicit ApplicationLocations(Environment environment = Environment::process(),
                                std::filesystem::path sharedTemporaryDirectory = "/tmp");

  // $XDG_DATA_HOME, else $HOME/.local/share.
  std::expected<std::filesystem::path, LocationFailure> dataHome() const;
  // $XDG_CACHE_HOME, else $HOME/.cache.
  std::expected<std::filesystem::path, LocationFailure> cacheHome() const;
  // $XDG_CONFIG_HOME, else $HOME/.config.
  std::expected<std::filesystem::path, LocationFailure> configHome() const;
  // $XDG_RUNTIME_DIR; nothing when it is unset or not absolute (it has no default).
  std::optional<std::filesystem::path> runtimeDirectory() const;

  // <data home>/Corvane Talvo.
  std::expected<std::filesystem::path, LocationFailure> applicationSupport() const;
  // <cache home>/corvane-talvo.
  std::expected<std::filesystem::path, LocationFailure> caches() const;
  // <config home>/corvane-talvo: where the user defaults live.
  std::expected<std::filesystem::path, LocationFailure> configuration() const;

  // The private root of temporary artefacts: <runtime directory>/corvane-talvo, or without a runtime
  // directory <shared temporary directory>/corvane-talvo-<effective uid>. Created when missing (mode
  // 0700) and verified every time: a real directory of this user with mode 0700, else a failure.
  // The other locations are only computed; nothing is created for them.
  std::expected<std::filesystem::path, LocationFailure> privateTemporaryRoot() const;

 private:
  std::expected<std::filesystem::path, LocationFailure> baseDirectory(std::string_view variable,
                                                                      std::string_view defaultUnderHome) const;
  std::optional<std::filesystem::path> absoluteValue(std::string_view variable) const;

  Environment environment_;
  std::filesystem::path sharedTemporaryDirectory_;
};

}  // namespace platform
