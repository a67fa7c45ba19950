#pragma once
// The settings as the application currently sees them, as the settings handle publishes them.
#include <optional>
#include <variant>

#include "app/shared_values/settings_store_failure.hpp"
#include "app/shared_values/wayfern_settings_snapshot.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class WayfernSettingsState {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, ready, failed, idle);

  // The last load or save succeeded; this snapshot is in force.
  static WayfernSettingsState ready(WayfernSettingsSnapshot snapshot);
  // The last load or save failed; `activeSnapshot` is still in force, none when nothing was ever read.
  static WayfernSettingsState failed(std::optional<WayfernSettingsSnapshot> activeSnapshot,
                                     SettingsStoreFailure failure);
  // Nothing has been read yet; also the state of a default-constructed value.
  static WayfernSettingsState idle();
  WayfernSettingsState() = default;

  Case kind() const { return kind_; }
  // What an operation starts from: the snapshot of `ready` or the active snapshot of `failed`.
  const WayfernSettingsSnapshot* baseSnapshot() const { return snapshot_ ? &*snapshot_ : nullptr; }
  // The failure of `failed`; nullptr otherwise.
  const SettingsStoreFailure* failure() const { return failure_ ? &*failure_ : nullptr; }

  friend bool operator==(const WayfernSettingsState&, const WayfernSettingsState&) = default;

 private:
  WayfernSettingsState(Case kind, std::optional<WayfernSettingsSnapshot> snapshot,
                       std::optional<SettingsStoreFailure> failure)
      : kind_(kind), snapshot_(std::move(snapshot)), failure_(std::move(failure)) {}
  Case kind_ = Case::idle;
  std::optional<WayfernSettingsSnapshot> snapshot_;
  std::optional<SettingsStoreFailure> failure_;
};

}  // namespace wayfern
