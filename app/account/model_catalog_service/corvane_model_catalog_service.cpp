#include "app/account/model_catalog_service/corvane_model_catalog_service.hpp"

#include "app/model_catalog/corvane_model_families.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"

namespace wayfern {

std::shared_ptr<CorvaneModelCatalogService> CorvaneModelCatalogService::create(
    const boost::asio::any_io_executor& executor, foundation::BlockingExecutor& blocking,
    CorvaneModelCatalogDependencies dependencies) {
  return std::make_shared<CorvaneModelCatalogService>(ConstructionToken{}, executor, blocking, std::move(dependencies));
}

CorvaneModelCatalogService::CorvaneModelCatalogService(ConstructionToken, const boost::asio::any_io_executor& executor,
                                                       foundation::BlockingExecutor& blocking,
                                                       CorvaneModelCatalogDependencies dependencies)
    : Actor(executor),
      blocking_(blocking),
      credentialOwnership_(dependencies.credentialOwnership),
      bundledCatalogLoader_(std::move(dependencies.bundledCatalogLoader)),
      toolDiscoveryModels_(std::move(dependencies.toolDiscoveryModels)) {}

boost::asio::awaitable<CorvaneModelCatalogService::LoadResult> CorvaneModelCatalogService::load() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<LoadResult> {
    if (self->activeCatalog_) co_return LoadResult{};
    if (auto underWay = self->loadUnderWay_) co_return co_await underWay->wait();
    auto outcome = std::make_shared<foundation::SharedOutcome<LoadResult>>();
    self->loadUnderWay_ = outcome;
    LoadResult result = co_await self->loadOnce();
    self->loadUnderWay_.reset();
    outcome->resolve(result);
    co_return result;
  });
}

// On the strand, but for the read of the packaged file.
boost::asio::awaitable<CorvaneModelCatalogService::LoadResult> CorvaneModelCatalogService::loadOnce() {
  auto reading = blocking_.run([loader = bundledCatalogLoader_] { return loader.loadCatalog(); });
  auto information = co_await std::move(reading);
  if (!information) co_return fail(CorvaneModelCatalogServiceFailure::bundledCatalog(std::move(information.error())));
  auto catalog = information->project(toolDiscoveryModels_);
  if (!catalog) co_return fail(CorvaneModelCatalogServiceFailure::projection(std::move(catalog.error())));
  activeCatalog_ = *catalog;
  publish(CorvaneModelCatalogState{CorvaneModelCatalogState::Ready{std::move(*catalog)}});
  co_return LoadResult{};
}

CorvaneModelCatalogService::LoadResult CorvaneModelCatalogService::fail(CorvaneModelCatalogServiceFailure failure) {
  recordNonFatalError(reportableError(failure), "model_catalog");
  publish(CorvaneModelCatalogState{CorvaneModelCatalogState::LoadFailed{failure}});
  return std::unexpected(std::move(failure));
}

void CorvaneModelCatalogService::publish(CorvaneModelCatalogState state) {
  state_ = std::move(state);
  observers_.publish(state_);
}

boost::asio::awaitable<std::unique_ptr<CorvaneModelCatalogStateStream>> CorvaneModelCatalogService::stateUpdates() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::unique_ptr<CorvaneModelCatalogStateStream>> {
    co_return self->observers_.add(self, self->strand(), foundation::StreamBuffering::newestOnly(), self->state_);
  });
}

std::shared_ptr<CorvaneModelCatalogService> CorvaneModelCatalogAccess::service() const {
  const auto* service = std::get_if<std::shared_ptr<CorvaneModelCatalogService>>(&value);
  return service != nullptr ? *service : nullptr;
}

std::optional<CorvaneModelCatalogCompositionFailure> CorvaneModelCatalogAccess::failure() const {
  const auto* failure = std::get_if<CorvaneModelCatalogCompositionFailure>(&value);
  return failure != nullptr ? std::optional(*failure) : std::nullopt;
}

CorvaneModelCatalogBootstrap CorvaneModelCatalogBootstrap::from(
    std::optional<CorvaneServiceEnvironment> environment, std::optional<std::string> runtimeServiceBaseURL,
    std::optional<CorvaneModelServiceCredentialOwnership> credentialOwnership,
    std::optional<std::filesystem::path> resourceDirectory) {
  if (!environment) return {CorvaneModelCatalogCompositionFailure::environmentUnavailable};
  if (!resourceDirectory) return {CorvaneModelCatalogCompositionFailure::resourceRootUnavailable};
  return {CorvaneModelCatalogDependencies{
      .toolDiscoveryModels = corvaneToolDiscoveryModels(runtimeServiceBaseURL),
      .credentialOwnership = credentialOwnership.value_or(CorvaneModelServiceCredentialOwnership::unknown),
      .bundledCatalogLoader = {.catalogURL = *resourceDirectory / "CorvaneModelCatalog.json",
                               .environmentMatchesBuild = *environment == CorvaneServiceEnvironment::production}}};
}

CorvaneModelCatalogAccess CorvaneModelCatalogBootstrap::make(const boost::asio::any_io_executor& executor,
                                                             foundation::BlockingExecutor& blocking) const {
  if (const auto* failure = std::get_if<CorvaneModelCatalogCompositionFailure>(&value)) return {*failure};
  return {CorvaneModelCatalogService::create(executor, blocking, std::get<CorvaneModelCatalogDependencies>(value))};
}

}  // namespace wayfern
