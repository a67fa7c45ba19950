#include "signin/http/http_client_builder.hpp"

#include <cstdlib>
#include <mutex>

#include "foundation/contract/contract_violation.hpp"
#include "signin/http/log_event.hpp"
#include "signin/http/vodidud_cookie_store.hpp"

namespace vaded_http_client {
namespace {

constexpr std::string_view kBuilderLogTarget = "vaded_http_client::client_builder";
constexpr std::string_view kCustomCaLogTarget = "vaded_http_client::custom_ca";

LogEvent bundle_event(LogLevel level, std::string message, const ConfiguredCaBundle& bundle) {
  return {level, std::string(kCustomCaLogTarget), std::move(message), {{"source_env", bundle.source_env}, {"ca_path", bundle.path}}};
}

// The alternate TLS backend's process-wide set-up. On this platform libcurl has one TLS backend, OpenSSL,
// which initialises itself: a custom bundle only adds roots, so only the once-ness stays.
void install_alternate_tls_provider_once() {
  static std::once_flag installed;
  std::call_once(installed, [] {});
}

void apply_no_proxy(TransportSettings& settings) {
  settings.proxy_mode = TransportSettings::ProxyMode::none;
  settings.proxy_url.clear();
  settings.no_proxy.reset();
}

}  // namespace

std::vector<std::string> test_connect_to_table() {
  std::vector<std::string> entries;
#ifdef CT_ALLOW_TEST_OVERRIDES
  const char* table = std::getenv("CORVANE_TALVO_TEST_CONNECT_TO");
  std::string_view rest = table == nullptr ? std::string_view() : std::string_view(table);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    if (const auto entry = rest.substr(0, comma); !entry.empty()) entries.emplace_back(entry);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
#endif
  return entries;
}

TransportSettings base_transport_builder(HttpClientBuilder builder) {
  TransportSettings settings;
  settings.default_headers = std::move(builder.default_headers);
  if (!builder.follow_redirects) {
    settings.redirects = TransportSettings::Redirects::none;
  } else {
    settings.redirects = TransportSettings::Redirects::standard;
    settings.redirect_observed = std::move(builder.redirect_observed);
  }
  if (builder.vodidud_cookies) settings.cookie_store = shared_vodidud_cloudflare_cookie_store();
  settings.connect_to = test_connect_to_table();
  return settings;
}

std::expected<std::shared_ptr<TransportClient>, BuildCustomCaTransportError> build_transport_client_with_env(
    TransportSettings settings, const platform::Environment& environment) {
  const auto bundle = select_ca_bundle(environment);
  if (!bundle) {
    write_log_event({LogLevel::info, std::string(kCustomCaLogTarget),
                   "using system root certificates because no CA override environment variable was selected",
                   {{"vaded_ca_certificate_configured", "false"}, {"ssl_cert_file_configured", "false"}}});
    auto client = TransportClient::build(std::move(settings));
    if (client) return *client;
    write_log_event({LogLevel::warn, std::string(kCustomCaLogTarget),
                   "failed to build client while using system root certificates", {{"error", client.error().text()}}});
    return std::unexpected(BuildCustomCaTransportError{.kind = BuildCustomCaTransportError::Kind::BuildClientWithSystemRoots,
                                                       .transport_error = client.error()});
  }
  install_alternate_tls_provider_once();
  write_log_event(bundle_event(LogLevel::info, "building HTTP client with alternate TLS backend for custom CA bundle", *bundle));
  auto certificates = load_ca_bundle(*bundle);
  if (!certificates) {
    LogEvent event = bundle_event(LogLevel::warn, "failed to load custom CA bundle", *bundle);
    event.fields.emplace_back("error", certificates.error().text());
    write_log_event(std::move(event));
    return std::unexpected(certificates.error());
  }
  for (std::size_t index = 0; index < certificates->size(); ++index) {
    if (auto checked = check_transport_certificate((*certificates)[index]); !checked) {
      BuildCustomCaTransportError error{.kind = BuildCustomCaTransportError::Kind::RegisterCertificate,
                                        .source_env = bundle->source_env,
                                        .path = bundle->path,
                                        .certificate_index = index + 1,
                                        .transport_error = TransportError{TransportError::Kind::builder, "", checked.error(), {}}};
      LogEvent event = bundle_event(LogLevel::warn, "failed to register CA certificate", *bundle);
      event.fields.emplace_back("certificate_index", std::to_string(index + 1));
      event.fields.emplace_back("error", error.text());
      write_log_event(std::move(event));
      return std::unexpected(std::move(error));
    }
    settings.extra_root_certificates.push_back(std::move((*certificates)[index]));
  }
  auto client = TransportClient::build(std::move(settings));
  if (client) return *client;
  BuildCustomCaTransportError error{.kind = BuildCustomCaTransportError::Kind::BuildClientWithCustomCa,
                                    .source_env = bundle->source_env,
                                    .path = bundle->path,
                                    .transport_error = client.error()};
  LogEvent event = bundle_event(LogLevel::warn, "failed to build client after loading custom CA bundle", *bundle);
  event.fields.emplace_back("error", error.text());
  write_log_event(std::move(event));
  return std::unexpected(std::move(error));
}

HttpClient build_with_custom_ca_fallback(HttpClientBuilder builder, bool disable_proxies,
                                     const platform::Environment& environment) {
  const bool disable_request_logging = builder.disable_request_logging;
  const HttpClientBuilder kept = builder;
  TransportSettings settings = base_transport_builder(std::move(builder));
  if (disable_proxies) apply_no_proxy(settings);
  auto built = build_transport_client_with_env(std::move(settings), environment);
  if (built) return HttpClient(std::move(*built), disable_request_logging);

  write_log_event({LogLevel::warn, "vaded_otel.log_only", "HTTP client fell back to system root certificates",
                 {{"event.name", "vaded.http_client.custom_ca_fallback"}}});
  write_log_event({LogLevel::warn, std::string(kBuilderLogTarget), "failed to build HTTP client with custom CA",
                 {{"error", built.error().text()}}});
  TransportSettings fallback = base_transport_builder(kept);
  if (disable_proxies) apply_no_proxy(fallback);
  auto system_roots = TransportClient::build(std::move(fallback));
  if (system_roots) return HttpClient(std::move(*system_roots), disable_request_logging);
  write_log_event({LogLevel::warn, std::string(kBuilderLogTarget), "failed to build fallback HTTP client",
                 {{"error", system_roots.error().text()}}});
  auto plain = TransportClient::build(TransportSettings{});
  if (!plain) foundation::contractViolation("no HTTP client can be built, not even with the library's defaults");
  return HttpClient(std::move(*plain), disable_request_logging);
}

}  // namespace vaded_http_client
