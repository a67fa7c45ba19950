#include "signin/http/http_client_builder.hpp"

#include <cstdlib>
#include <mutex>

#include "foundation/contract/contract_violation.hpp"
#include "signin/http/log_event.hpp"
#include "signin/http/vodidud_cookie_store.hpp"

namespace signin {
namespace {

constexpr std::string_view kBuilderLogTarget = "vaded_http_client::client_builder";
constexpr std::string_view kCustomCaLogTarget = "vaded_http_client::custom_ca";

LogEvent bundleEvent(LogLevel level, std::string message, const ConfiguredCaBundle& bundle) {
  return {level, std::string(kCustomCaLogTarget), std::move(message), {{"source_env", bundle.sourceEnv}, {"ca_path", bundle.path}}};
}

// The alternate TLS backend's process-wide set-up: OpenSSL initialises itself, so only the once-ness stays.
void installAlternateTlsProviderOnce() {
  static std::once_flag installed;
  std::call_once(installed, [] {});
}

void applyNoProxy(TransportSettings& settings) {
  settings.proxyMode = TransportSettings::ProxyMode::none;
  settings.proxyUrl.clear();
  settings.noProxy.reset();
}

}  // namespace

std::vector<std::string> testConnectToTable() {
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

TransportSettings baseTransportBuilder(HttpClientBuilder builder) {
  TransportSettings settings;
  settings.defaultHeaders = std::move(builder.defaultHeaders);
  if (!builder.followRedirects) {
    settings.redirects = TransportSettings::Redirects::none;
  } else {
    settings.redirects = TransportSettings::Redirects::standard;
    settings.redirectObserved = std::move(builder.redirectObserved);
  }
  if (builder.vodidudCookies) settings.cookieStore = sharedVodidudCookieStore();
  settings.connectTo = testConnectToTable();
  return settings;
}

std::expected<std::shared_ptr<TransportClient>, BuildCustomCaTransportError> buildTransportClientWithEnv(
    TransportSettings settings, const platform::Environment& environment) {
  const auto bundle = selectCaBundle(environment);
  if (!bundle) {
    writeLogEvent({LogLevel::info, std::string(kCustomCaLogTarget),
                   "using system root certificates because no CA override environment variable was selected",
                   {{"vaded_ca_certificate_configured", "false"}, {"ssl_cert_file_configured", "false"}}});
    auto client = TransportClient::build(std::move(settings));
    if (client) return *client;
    writeLogEvent({LogLevel::warn, std::string(kCustomCaLogTarget),
                   "failed to build client while using system root certificates", {{"error", client.error().text()}}});
    return std::unexpected(BuildCustomCaTransportError{.kind = BuildCustomCaTransportError::Kind::BuildClientWithSystemRoots,
                                                       .transportError = client.error()});
  }
  installAlternateTlsProviderOnce();
  writeLogEvent(bundleEvent(LogLevel::info, "building HTTP client with alternate TLS backend for custom CA bundle", *bundle));
  settings.alternateTls = true;
  auto certificates = loadCaBundle(*bundle);
  if (!certificates) {
    LogEvent event = bundleEvent(LogLevel::warn, "failed to load custom CA bundle", *bundle);
    event.fields.emplace_back("error", certificates.error().text());
    writeLogEvent(std::move(event));
    return std::unexpected(certificates.error());
  }
  for (std::size_t index = 0; index < certificates->size(); ++index) {
    if (auto checked = checkTransportCertificate((*certificates)[index]); !checked) {
      BuildCustomCaTransportError error{.kind = BuildCustomCaTransportError::Kind::RegisterCertificate,
                                        .sourceEnv = bundle->sourceEnv,
                                        .path = bundle->path,
                                        .certificateIndex = index + 1,
                                        .transportError = TransportError{TransportError::Kind::builder, "", checked.error(), {}}};
      LogEvent event = bundleEvent(LogLevel::warn, "failed to register CA certificate", *bundle);
      event.fields.emplace_back("certificate_index", std::to_string(index + 1));
      event.fields.emplace_back("error", error.text());
      writeLogEvent(std::move(event));
      return std::unexpected(std::move(error));
    }
    settings.extraRootCertificates.push_back(std::move((*certificates)[index]));
  }
  auto client = TransportClient::build(std::move(settings));
  if (client) return *client;
  BuildCustomCaTransportError error{.kind = BuildCustomCaTransportError::Kind::BuildClientWithCustomCa,
                                    .sourceEnv = bundle->sourceEnv,
                                    .path = bundle->path,
                                    .transportError = client.error()};
  LogEvent event = bundleEvent(LogLevel::warn, "failed to build client after loading custom CA bundle", *bundle);
  event.fields.emplace_back("error", error.text());
  writeLogEvent(std::move(event));
  return std::unexpected(std::move(error));
}

HttpClient buildWithCustomCaFallback(HttpClientBuilder builder, bool disableProxies,
                                     const platform::Environment& environment) {
  const bool disableRequestLogging = builder.disableRequestLogging;
  const HttpClientBuilder kept = builder;
  TransportSettings settings = baseTransportBuilder(std::move(builder));
  if (disableProxies) applyNoProxy(settings);
  auto built = buildTransportClientWithEnv(std::move(settings), environment);
  if (built) return HttpClient(std::move(*built), disableRequestLogging);

  writeLogEvent({LogLevel::warn, "vaded_otel.log_only", "HTTP client fell back to system root certificates",
                 {{"event.name", "vaded.http_client.custom_ca_fallback"}}});
  writeLogEvent({LogLevel::warn, std::string(kBuilderLogTarget), "failed to build HTTP client with custom CA",
                 {{"error", built.error().text()}}});
  TransportSettings fallback = baseTransportBuilder(kept);
  if (disableProxies) applyNoProxy(fallback);
  auto systemRoots = TransportClient::build(std::move(fallback));
  if (systemRoots) return HttpClient(std::move(*systemRoots), disableRequestLogging);
  writeLogEvent({LogLevel::warn, std::string(kBuilderLogTarget), "failed to build fallback HTTP client",
                 {{"error", systemRoots.error().text()}}});
  auto plain = TransportClient::build(TransportSettings{});
  if (!plain) foundation::contractViolation("no HTTP client can be built, not even with the library's defaults");
  return HttpClient(std::move(*plain), disableRequestLogging);
}

}  // namespace signin
