#pragma once
// CorvaneModelCatalogService: turns the model information catalog packaged with the application into
// the model catalog the application offers, once, and publishes its load state to observers (each
// keeps only the newest state it has not taken yet). It also holds who owns the model-service
// credential, for the conversation page to report.
//
// An actor. `ready` is final; after `loadFailed` another `load` tries again.
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/account/account_client/corvane_model_service_credential_ownership.hpp"
#include "app/shared_values/corvane_service_environment.hpp"
#include "app/account/account_services/observer_sinks.hpp"
#include "app/account/model_catalog_service/corvane_model_catalog_state.hpp"
#include "foundation/concurrency/observer_stream.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

using CorvaneModelCatalogStateStream = foundation::ObserverStream<CorvaneModelCatalogState>;

struct CorvaneModelCatalogDependencies {
  std::set<std::string> toolDiscoveryModels;
  CorvaneModelServiceCredentialOwnership credentialOwnership = CorvaneModelServiceCredentialOwnership::unknown;
  MacOSCorvaneBundledModelCatalogLoader bundledCatalogLoader;
};

class CorvaneModelCatalogService final : public foundation::Actor,
                                         public std::enable_shared_from_this<CorvaneModelCatalogService> {
  struct ConstructionToken {};

 public:
  using LoadResult = std::expected<void, CorvaneModelCatalogServiceFailure>;

  // The packaged file is read on `blocking`, which outlives the service.
  static std::shared_ptr<CorvaneModelCatalogService> create(const boost::asio::any_io_executor& executor,
                                                            foundation::BlockingExecutor& blocking,
                                                            CorvaneModelCatalogDependencies dependencies);
  CorvaneModelCatalogService(ConstructionToken, const boost::asio::any_io_executor& executor,
                             foundation::BlockingExecutor& blocking, CorvaneModelCatalogDependencies dependencies);

  // Readable without entering the service.
  CorvaneModelServiceCredentialOwnership modelServiceCredentialOwnership() const { return credentialOwnership_; }

  // Loads, projects and publishes the catalog; returns at once once it is loaded. A failure is also
  // recorded as a non-fatal error ("model_catalog") and published. Calls made while a load runs
  // share its result.
  boost::asio::awaitable<LoadResult> load();
  // The current state at once, then the newest of those published since the last one taken.
  boost::asio::awaitable<std::unique_ptr<CorvaneModelCatalogStateStream>> stateUpdates();

 private:
  void publish(CorvaneModelCatalogState state);
  boost::asio::awaitable<LoadResult> loadOnce();
  LoadResult fail(CorvaneModelCatalogServiceFailure failure);

  foundation::BlockingExecutor& blocking_;

  const CorvaneModelServiceCredentialOwnership credentialOwnership_;
  const MacOSCorvaneBundledModelCatalogLoader bundledCatalogLoader_;
  const std::set<std::string> toolDiscoveryModels_;
  // Strand only.
  std::optional<CorvaneModelCatalog> activeCatalog_;
  std::shared_ptr<foundation::SharedOutcome<LoadResult>> loadUnderWay_;
  CorvaneModelCatalogState state_{CorvaneModelCatalogState::Idle{}};
  ObserverSinks<CorvaneModelCatalogState> observers_;
};

// The catalog service, or why there is none.
struct CorvaneModelCatalogAccess {
  std::variant<std::shared_ptr<CorvaneModelCatalogService>, CorvaneModelCatalogCompositionFailure> value;

  // Nothing when unavailable.
  std::shared_ptr<CorvaneModelCatalogService> service() const;
  std::optional<CorvaneModelCatalogCompositionFailure> failure() const;
};

// What the catalog service is built from, or why it cannot be.
struct CorvaneModelCatalogBootstrap {
  std::variant<CorvaneModelCatalogDependencies, CorvaneModelCatalogCompositionFailure> value;

  // From the account composition: the accepted environment (none: environmentUnavailable), the
  // runtime dependencies' model-service base URL and credential ownership (none without them), and
  // the package's resource directory (none: resourceRootUnavailable).
  static CorvaneModelCatalogBootstrap from(std::optional<CorvaneServiceEnvironment> environment,
                                           std::optional<std::string> runtimeServiceBaseURL,
                                           std::optional<CorvaneModelServiceCredentialOwnership> credentialOwnership,
                                           std::optional<std::filesystem::path> resourceDirectory);

  CorvaneModelCatalogAccess make(const boost::asio::any_io_executor& executor,
                                 foundation::BlockingExecutor& blocking) const;
};

}  // namespace wayfern
