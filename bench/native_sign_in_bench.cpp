// A whole native sign-in against the stand-ins, from the sign-in page's URL opened to the credential
// stored: the real account API client over HTTPS to the account service stand-in, the attempt's real
// callback server receiving the page's preflight and POST over loopback HTTP, the real broker and
// stores in a private Secret Service. Baseline in the same run: one user read by the same client from
// the same stand-in, the HTTPS exchange inside every sign-in. Work runs on other threads: real time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/api/macos_corvane_api_client.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "app/account/native_sign_in/macos_corvane_native_authenticator.hpp"
#include "app/account/native_sign_in/testing/sign_in_page_player.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"

namespace {

using stand_ins::AccountServiceStandIn;

// The account side of the application on an io_context of its own thread, against the stand-in service.
struct SignInWorld {
  SignInWorld() {
    const auto identity = wayfern::testing::standInIdentity();
    client = std::make_shared<wayfern::MacOSCorvaneAPIClient>(io.get_executor(), identity, "1.0.0",
                                                              wayfern::testing::sessionReaching(service));
    broker = std::make_shared<wayfern::MacOSCorvaneCredentialBroker>(
        io.get_executor(),
        std::make_shared<wayfern::MacOSCorvaneCredentialStore>(keychain,
                                                               std::string(wayfern::kCorvaneCredentialProductionAccount)),
        client);
    page = std::make_shared<wayfern::testing::SignInPagePlayer>(wayfern::testing::SignInPagePlayer::Answer::post,
                                                                AccountServiceStandIn::webBaseURL(),
                                                                "bench-callback-token-0123456789");
    authenticator = std::make_shared<wayfern::MacOSCorvaneNativeAuthenticator>(
        io.get_executor(),
        wayfern::MacOSCorvaneNativeAuthenticator::Dependencies{
            identity, client, broker,
            std::make_shared<wayfern::MacOSCorvaneDeviceIdentifierStore>(
                keychain, std::string(wayfern::kCorvaneDeviceIdentifierProductionAccount)),
            page, &clock});
  }
  ~SignInWorld() {
    work.reset();
    runner.join();
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    return boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future).get();
  }

  AccountServiceStandIn service;
  boost::asio::io_context io;
  foundation::SystemClock clock;
  std::shared_ptr<platform::SecretServiceKeychain> keychain = std::make_shared<platform::SecretServiceKeychain>();
  std::shared_ptr<wayfern::MacOSCorvaneAPIClient> client;
  std::shared_ptr<wayfern::MacOSCorvaneCredentialBroker> broker;
  std::shared_ptr<wayfern::testing::SignInPagePlayer> page;
  std::shared_ptr<wayfern::MacOSCorvaneNativeAuthenticator> authenticator;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{io.get_executor()};
  std::thread runner{[this] { io.run(); }};
};

void UserReadOverHTTPSBaseline(benchmark::State& state) {
  SignInWorld world;
  for (auto _ : state) {
    if (!world.await(world.client->fetchUser("bench-access-token-0123456789", "bench-device"))) std::abort();
  }
}
BENCHMARK(UserReadOverHTTPSBaseline)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

void FullNativeSignIn(benchmark::State& state) {
  SignInWorld world;
  for (auto _ : state) {
    const wayfern::CorvaneSignInAttemptID attempt{foundation::Uuid::random()};
    if (!world.await(world.authenticator->signIn(attempt, wayfern::CorvaneNativeLoginLocale::english))) std::abort();
  }
}
BENCHMARK(FullNativeSignIn)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
