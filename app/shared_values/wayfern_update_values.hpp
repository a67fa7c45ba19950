#pragma once
// What the application updater reports and what the update model shows: the offered update, why
// the updater failed, the events it reports and the phases the update buttons and menu display.
// Each tagged variant's cases keep their names; a case's fields are its payload.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace wayfern {

struct WayfernAvailableUpdate {
  std::string version;
  std::string build;
  friend bool operator==(const WayfernAvailableUpdate&, const WayfernAvailableUpdate&) = default;
};

// Why the updater could not do what was asked; the error type of updater operations.
struct WayfernUpdateFailure {
  // The updater's own feed address or signing key is missing or invalid.
  struct configuration {
    std::string message;
    friend bool operator==(const configuration&, const configuration&) = default;
  };
  struct checkFailed {
    std::int64_t code = 0;
    std::string message;
    friend bool operator==(const checkFailed&, const checkFailed&) = default;
  };
  // The offered update is informational and cannot be installed.
  struct updateIsInformationOnly {
    std::string version;
    friend bool operator==(const updateIsInformationOnly&, const updateIsInformationOnly&) = default;
  };
  struct noAvailableUpdate {
    friend bool operator==(const noAvailableUpdate&, const noAvailableUpdate&) = default;
  };
  struct installationSessionInProgress {
    friend bool operator==(const installationSessionInProgress&, const installationSessionInProgress&) = default;
  };

  std::variant<configuration, checkFailed, updateIsInformationOnly, noAvailableUpdate, installationSessionInProgress>
      value;
  friend bool operator==(const WayfernUpdateFailure&, const WayfernUpdateFailure&) = default;
};

// Reported by the updater to the update model.
struct WayfernUpdateEvent {
  struct checking {
    friend bool operator==(const checking&, const checking&) = default;
  };
  struct upToDate {
    std::chrono::system_clock::time_point checkedAt;
    friend bool operator==(const upToDate&, const upToDate&) = default;
  };
  struct available {
    WayfernAvailableUpdate update;
    friend bool operator==(const available&, const available&) = default;
  };
  struct failed {
    WayfernUpdateFailure failure;
    friend bool operator==(const failed&, const failed&) = default;
  };
  // An update is available but the last attempt at it failed.
  struct retryableFailure {
    WayfernAvailableUpdate update;
    WayfernUpdateFailure failure;
    friend bool operator==(const retryableFailure&, const retryableFailure&) = default;
  };
  // The application must run from the applications folder before it can update itself.
  struct requiresApplicationsFolder {
    std::optional<std::string> recoverySuggestion;
    friend bool operator==(const requiresApplicationsFolder&, const requiresApplicationsFolder&) = default;
  };

  std::variant<checking, upToDate, available, failed, retryableFailure, requiresApplicationsFolder> value;
  friend bool operator==(const WayfernUpdateEvent&, const WayfernUpdateEvent&) = default;
};

// Held by the update model; shown by the update buttons and the menu-bar menu.
struct WayfernUpdatePhase {
  struct idle {
    friend bool operator==(const idle&, const idle&) = default;
  };
  struct checking {
    friend bool operator==(const checking&, const checking&) = default;
  };
  struct upToDate {
    std::chrono::system_clock::time_point checkedAt;
    friend bool operator==(const upToDate&, const upToDate&) = default;
  };
  struct available {
    WayfernAvailableUpdate update;
    friend bool operator==(const available&, const available&) = default;
  };
  struct installing {
    WayfernAvailableUpdate update;
    friend bool operator==(const installing&, const installing&) = default;
  };
  struct requiresApplicationsFolder {
    std::optional<std::string> recoverySuggestion;
    friend bool operator==(const requiresApplicationsFolder&, const requiresApplicationsFolder&) = default;
  };
  struct failed {
    WayfernUpdateFailure failure;
    friend bool operator==(const failed&, const failed&) = default;
  };
  struct retryableFailure {
    WayfernAvailableUpdate update;
    WayfernUpdateFailure failure;
    friend bool operator==(const retryableFailure&, const retryableFailure&) = default;
  };

  std::variant<idle, checking, upToDate, available, installing, requiresApplicationsFolder, failed, retryableFailure>
      value;
  friend bool operator==(const WayfernUpdatePhase&, const WayfernUpdatePhase&) = default;
};

}  // namespace wayfern
