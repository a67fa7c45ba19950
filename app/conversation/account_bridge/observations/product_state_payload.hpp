#pragma once
// The page's "productState": the model catalog, the composer choices kept in the settings and the
// account, always as one complete snapshot. Pure encoders; the observations read the services and
// hand their states in.
#include <optional>
#include <string>

#include "app/account/account_client/corvane_model_service_credential_ownership.hpp"
#include "app/account/model_catalog_service/corvane_model_catalog_state.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// The catalog part of the message: "status" with the catalog ("ready") or the failure code ("unavailable").
struct ProductCatalogStatus {
  std::string status;  // "ready", "idle" or "unavailable"
  std::optional<CorvaneModelCatalog> catalog;
  std::optional<std::string> failure;

  static ProductCatalogStatus of(const CorvaneModelCatalogState& state);
  static ProductCatalogStatus of(CorvaneModelCatalogCompositionFailure failure);
};

foundation::Json encodeModelCatalog(const CorvaneModelCatalog& catalog);
foundation::Json encodeModelProvider(const CorvaneModelProvider& provider);
// Exactly the 17 members, every one present; "reason" is null for a route without one.
foundation::Json encodeModelRoute(const CorvaneModelRoute& route);

// "settingsRevision" as decimal digits in a string, then each composer choice the snapshot holds.
foundation::JsonObject encodeComposerSettingsSnapshot(const WayfernSettingsSnapshot& snapshot);
// The composer members of a settings state: the snapshot's, plus "settingsFailure" for a failed state.
foundation::JsonObject composerSettingsFields(const WayfernSettingsState& state);
// The only composer member of settings that were not composed.
foundation::JsonObject unavailableSettingsFields(const WayfernSettingsCompositionFailure& failure);

// The whole message; later parts replace members of the same name in earlier ones.
foundation::Json makeProductStatePayload(const ProductCatalogStatus& catalog,
                                         CorvaneModelServiceCredentialOwnership ownership,
                                         foundation::JsonObject composerFields, foundation::JsonObject accountFields);

}  // namespace wayfern
