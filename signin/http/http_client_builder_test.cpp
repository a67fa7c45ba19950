#include "signin/http/http_client_builder.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "foundation/testing/temporary_directory.hpp"
#include "signin/http/await_result.hpp"
#include "signin/http/log_event.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace vaded_http_client {
namespace {

using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using stand_ins::LoopbackHttpsServer;
using stand_ins::StandInRequest;
using stand_ins::StandInResponse;

// Keeps every log event written while it lives.
class CapturedLog {
 public:
  CapturedLog()
      : previous_(set_log_sink([this](const LogEvent& event) {
          const std::lock_guard lock(mutex_);
          events_.push_back(event);
        })) {}
  ~CapturedLog() { set_log_sink(previous_); }
  std::size_t count(std::string_view message) const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::ranges::count_if(events_, [&](const LogEvent& e) { return e.message == message; }));
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LogEvent> events_;
  LogSink previous_;
};

platform::Environment ca_environment(std::string variable, std::string path) {
  return platform::Environment::of({{std::move(variable), std::move(path)}});
}

HttpResult get_from(const HttpClient& client, const std::string& url) {
  return await_result(client.request("GET", url).send());
}

class HttpClientBuilderTest : public ::testing::Test {
 protected:
  LoopbackHttpsServer server{stand_ins::testServerIdentity(), [](const StandInRequest& request) {
                               return StandInResponse{.status = 200, .body = "hello " + request.target};
                             }};
  std::string url = "https://localhost:" + std::to_string(server.port()) + "/greeting";
  TemporaryDirectory directory;
};

TEST_F(HttpClientBuilderTest, TrustsTheSelectedBundleBesidesTheSystemRoots) {
  struct Case {
    const char* name;
    platform::Environment environment;
  };
  const Case cases[] = {
      {"VADED_CA_CERTIFICATE", ca_environment("VADED_CA_CERTIFICATE", stand_ins::testCaCertificate())},
      {"SSL_CERT_FILE when the first is empty",
       platform::Environment::of({{"VADED_CA_CERTIFICATE", ""}, {"SSL_CERT_FILE", stand_ins::testCaCertificate()}})},
      {"TRUSTED CERTIFICATE form", ca_environment("VADED_CA_CERTIFICATE", stand_ins::testCaFile("ca_trusted.pem"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto built = build_transport_client_with_env(base_transport_builder({}), c.environment);
    ASSERT_TRUE(built.has_value()) << built.error().text();
    const auto response = get_from(HttpClient(*built, false), url);
    ASSERT_TRUE(response.has_value()) << response.error().text();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "hello /greeting");
  }
}

TEST_F(HttpClientBuilderTest, SystemRootsAloneRefuseTheTestAuthority) {
  CapturedLog log;
  auto built = build_transport_client_with_env(base_transport_builder({}), platform::Environment::of({}));
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(log.count("using system root certificates because no CA override environment variable was selected"), 1u);
  const auto response = get_from(HttpClient(*built, false), url);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().kind, TransportError::Kind::tls);
  // An unrelated bundle adds nothing that vouches for the server either.
  auto unrelated = build_transport_client_with_env(base_transport_builder({}),
                                               ca_environment("SSL_CERT_FILE", stand_ins::testCaFile("other_ca.pem")));
  ASSERT_TRUE(unrelated.has_value());
  EXPECT_FALSE(get_from(HttpClient(*unrelated, false), url).has_value());
}

TEST_F(HttpClientBuilderTest, UnusableBundlesFailWithTheirCase) {
  const std::string key = "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
  const std::string crl = "-----BEGIN X509 CRL-----\nAAAA\n-----END X509 CRL-----\n";
  struct Case {
    const char* name;
    std::optional<std::string> contents;  // none: no file
    BuildCustomCaTransportError::Kind kind;
    std::string detail;
    std::size_t crl_events = 0;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, BuildCustomCaTransportError::Kind::ReadCaFile, ""},
      {"empty file", "", BuildCustomCaTransportError::Kind::InvalidCaFile, "no certificates found in PEM file"},
      {"private key only", key, BuildCustomCaTransportError::Kind::InvalidCaFile, "no certificates found in PEM file"},
      {"two CRLs", crl + crl, BuildCustomCaTransportError::Kind::InvalidCaFile, "no certificates found in PEM file", 1},
      {"unterminated section", "-----BEGIN CERTIFICATE-----\nAAAA\n", BuildCustomCaTransportError::Kind::InvalidCaFile,
       "failed to parse PEM file: no END line for CERTIFICATE"},
      {"one-byte trusted certificate", "-----BEGIN TRUSTED CERTIFICATE-----\nAA==\n-----END TRUSTED CERTIFICATE-----\n",
       BuildCustomCaTransportError::Kind::InvalidCaFile,
       "failed to extract certificate data from TRUSTED CERTIFICATE: invalid DER length"},
      {"certificate that is no certificate", "-----BEGIN CERTIFICATE-----\nMAA=\n-----END CERTIFICATE-----\n",
       BuildCustomCaTransportError::Kind::RegisterCertificate, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedLog log;
    const auto path = directory.path() / c.name;
    if (c.contents) writeTestFile(path, *c.contents);
    auto built = build_transport_client_with_env(base_transport_builder({}), ca_environment("VADED_CA_CERTIFICATE", path));
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().kind, c.kind);
    EXPECT_EQ(built.error().detail, c.detail);
    EXPECT_EQ(built.error().source_env, "VADED_CA_CERTIFICATE");
    EXPECT_EQ(log.count("ignoring X509 CRL entries found in custom CA bundle"), c.crl_events);
    EXPECT_TRUE(built.error().text().ends_with(kCustomCaHint) ||
                c.kind == BuildCustomCaTransportError::Kind::BuildClientWithCustomCa);
  }
}

TEST_F(HttpClientBuilderTest, MissingBundleIsANotFoundReadFailure) {
  auto built = build_transport_client_with_env(
      base_transport_builder({}),
      platform::Environment::of({{"VADED_CA_CERTIFICATE", (directory.path() / "absent.pem").string()},
                                 {"SSL_CERT_FILE", stand_ins::testCaCertificate()}}));
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().to_io_error().kind, IoError::Kind::NotFound);
  EXPECT_TRUE(built.error().text().starts_with("Failed to read CA certificate file " +
                                               (directory.path() / "absent.pem").string() + " selected by VADED_CA_CERTIFICATE: "));
}

TEST_F(HttpClientBuilderTest, FallbackBuildTrustsTheSystemRootsAfterWarnings) {
  CapturedLog log;
  const auto broken = directory.path() / "broken.pem";
  writeTestFile(broken, "not a bundle");
  const HttpClient client = build_with_custom_ca_fallback({}, true, ca_environment("VADED_CA_CERTIFICATE", broken));
  EXPECT_EQ(log.count("HTTP client fell back to system root certificates"), 1u);
  EXPECT_EQ(log.count("failed to build HTTP client with custom CA"), 1u);
  const auto response = get_from(client, url);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().kind, TransportError::Kind::tls);

  const HttpClient trusting =
      build_with_custom_ca_fallback({}, true, ca_environment("VADED_CA_CERTIFICATE", stand_ins::testCaCertificate()));
  EXPECT_TRUE(get_from(trusting, url).has_value());
}

TEST(FirstDerElement, CutsTheFirstElementOrFails) {
  struct Case {
    std::string der;
    std::optional<std::string> element;
  };
  const Case cases[] = {
      {std::string("\x30", 1), std::nullopt},
      {std::string("\x30\x02\x01\x02\xAA\xBB", 6), std::string("\x30\x02\x01\x02", 4)},
      {std::string("\x30\x81\x01\x05\xEE", 5), std::string("\x30\x81\x01\x05", 4)},
      {std::string("\x30\x80\x00", 3), std::nullopt},                 // indefinite length
      {std::string("\x30\x82\x01", 3), std::nullopt},                 // length bytes missing
      {std::string("\x30\x05\x01", 3), std::nullopt},                 // claims more than there is
      {std::string("\x30\x89\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 11), std::nullopt},  // beyond 64 bits
  };
  for (const Case& c : cases) EXPECT_EQ(first_der_element(c.der), c.element);
}

}  // namespace
}  // namespace vaded_http_client
