// The catalog service over real catalog files in temporary directories.
#include "app/account/model_catalog_service/corvane_model_catalog_service.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "app/model_catalog/corvane_model_families.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using CatalogState = CorvaneModelCatalogState;
using Ownership = CorvaneModelServiceCredentialOwnership;
using CatalogCompositionFailure = CorvaneModelCatalogCompositionFailure;

class CorvaneModelCatalogServiceTest : public ::testing::Test {
 protected:
  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    io_.restart();
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) io_.run_one_for(std::chrono::milliseconds(10));
    return result.get();
  }
  std::shared_ptr<CorvaneModelCatalogService> serviceOver(std::filesystem::path resources,
                                                          CorvaneServiceEnvironment environment) {
    return CorvaneModelCatalogBootstrap::from(environment, std::string(productionModelRouterBaseURL()), Ownership::account,
                                              std::move(resources))
        .make(io_.get_executor(), blocking_)
        .service();
  }
  void installPackagedCatalog() {
    foundation::testing::writeTestFile(
        resources_.path() / "CorvaneModelCatalog.json",
        foundation::testing::readTestFile(foundation::testing::buildPath("CORVANE_MODEL_CATALOG_RESOURCE")));
  }

  boost::asio::io_context io_;
  foundation::BlockingExecutor blocking_;
  foundation::testing::TemporaryDirectory resources_;
};

TEST_F(CorvaneModelCatalogServiceTest, BootstrapNeedsAnEnvironmentFirstThenAResourceDirectory) {
  const auto production = CorvaneServiceEnvironment::production;
  const std::filesystem::path resources = "/r";
  struct Case {
    const char* name;
    CorvaneModelCatalogBootstrap bootstrap;
    std::optional<CatalogCompositionFailure> failure;
  };
  const Case cases[] = {
      {"no environment and no resources", CorvaneModelCatalogBootstrap::from(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
       CatalogCompositionFailure::environmentUnavailable},
      {"no resources", CorvaneModelCatalogBootstrap::from(production, std::nullopt, std::nullopt, std::nullopt),
       CatalogCompositionFailure::resourceRootUnavailable},
      {"both", CorvaneModelCatalogBootstrap::from(production, std::nullopt, std::nullopt, resources), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bootstrap.make(io_.get_executor(), blocking_).failure(), c.failure) << c.name;

  // An account that failed on its version still has an environment: no tool-discovery models, no owner.
  const auto withoutAccount = std::get<CorvaneModelCatalogDependencies>(
      CorvaneModelCatalogBootstrap::from(production, std::nullopt, std::nullopt, resources).value);
  EXPECT_TRUE(withoutAccount.toolDiscoveryModels.empty());
  EXPECT_EQ(withoutAccount.credentialOwnership, Ownership::unknown);
  EXPECT_EQ(withoutAccount.bundledCatalogLoader.catalogURL, resources / "CorvaneModelCatalog.json");
  EXPECT_TRUE(withoutAccount.bundledCatalogLoader.environmentMatchesBuild);

  const auto withAccount = std::get<CorvaneModelCatalogDependencies>(
      CorvaneModelCatalogBootstrap::from(production, std::string(productionModelRouterBaseURL()), Ownership::account,
                                         resources)
          .value);
  EXPECT_FALSE(withAccount.toolDiscoveryModels.empty());
  EXPECT_EQ(withAccount.credentialOwnership, Ownership::account);
  EXPECT_FALSE(std::get<CorvaneModelCatalogDependencies>(
                   CorvaneModelCatalogBootstrap::from(CorvaneServiceEnvironment::development, std::nullopt, std::nullopt,
                                                      resources)
                       .value)
                   .bundledCatalogLoader.environmentMatchesBuild);
}

TEST_F(CorvaneModelCatalogServiceTest, LoadsThePackagedCatalogOnceAndObserversSeeIdleThenReady) {
  installPackagedCatalog();
  const auto service = serviceOver(resources_.path(), CorvaneServiceEnvironment::production);
  ASSERT_TRUE(service);
  EXPECT_EQ(service->modelServiceCredentialOwnership(), Ownership::account);
  auto before = run(service->stateUpdates());
  EXPECT_EQ(*run(before->next()), CatalogState{CatalogState::Idle{}});

  ASSERT_TRUE(run(service->load()));
  const auto ready = run(before->next());
  const auto* catalog = std::get_if<CatalogState::Ready>(&ready->value);
  ASSERT_NE(catalog, nullptr);
  EXPECT_TRUE(catalog->catalog.revision.starts_with("corvane-"));

  // A second load returns at once and publishes nothing; a new observer starts from ready.
  std::filesystem::remove(resources_.path() / "CorvaneModelCatalog.json");
  ASSERT_TRUE(run(service->load()));
  auto after = run(service->stateUpdates());
  EXPECT_EQ(*run(after->next()), *ready);
}

TEST_F(CorvaneModelCatalogServiceTest, LoadsStartedTogetherBothSeeTheOneReadsResult) {
  installPackagedCatalog();
  const auto service = serviceOver(resources_.path(), CorvaneServiceEnvironment::production);
  auto first = foundation::testing::futureOfAwaitable(io_.get_executor(), service->load());
  auto second = foundation::testing::futureOfAwaitable(io_.get_executor(), service->load());
  io_.restart();
  const auto ready = [](auto& future) { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  while (!ready(first) || !ready(second)) io_.run_one_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
  auto observer = run(service->stateUpdates());
  EXPECT_NE(std::get_if<CatalogState::Ready>(&run(observer->next())->value), nullptr);
}

TEST_F(CorvaneModelCatalogServiceTest, EveryFailedLoadIsPublishedAndLeavesNoCatalog) {
  const auto path = (resources_.path() / "CorvaneModelCatalog.json").string();
  struct Case {
    const char* name;
    CorvaneServiceEnvironment environment;
    std::optional<std::string> file;
    MacOSCorvaneBundledModelCatalogLoadFailure failure;
  };
  const Case cases[] = {
      {"missing", CorvaneServiceEnvironment::production, std::nullopt,
       MacOSCorvaneBundledModelCatalogLoadFailure::catalogMissing(path)},
      {"empty", CorvaneServiceEnvironment::production, "", MacOSCorvaneBundledModelCatalogLoadFailure::decodingFailed(path)},
      {"another environment", CorvaneServiceEnvironment::development, std::nullopt,
       MacOSCorvaneBundledModelCatalogLoadFailure::environmentMismatch()},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(path);
    if (c.file) foundation::testing::writeTestFile(path, *c.file);
    const auto service = serviceOver(resources_.path(), c.environment);
    auto observer = run(service->stateUpdates());
    (void)run(observer->next());
    const auto failure = CorvaneModelCatalogServiceFailure::bundledCatalog(c.failure);
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(run(service->load()).error(), failure) << c.name;
      EXPECT_EQ(*run(observer->next()), CatalogState{CatalogState::LoadFailed{failure}})
          << c.name << " attempt " << attempt;
    }
  }

  // A later load that finds the file succeeds: nothing of the failures was kept.
  const auto service = serviceOver(resources_.path(), CorvaneServiceEnvironment::production);
  std::filesystem::remove(path);
  EXPECT_FALSE(run(service->load()));
  installPackagedCatalog();
  EXPECT_TRUE(run(service->load()));
  EXPECT_EQ(CorvaneModelCatalogServiceFailure::bundledCatalog(MacOSCorvaneBundledModelCatalogLoadFailure::catalogMissing("/r/c.json"))
                .plainText(),
            "bundledCatalog(failure: catalogMissing(path: \"/r/c.json\"))");
}

}  // namespace
}  // namespace wayfern
