#include "signin/http/custom_ca_bundle.hpp"

#include <fmt/format.h>

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/utf8.hpp"
#include "signin/http/log_event.hpp"

namespace vaded_http_client {
namespace {

constexpr std::string_view kCustomCaTarget = "vaded_http_client::custom_ca";
// A bundle of every public root is about 200 KiB; anything near this limit is no certificate bundle.
constexpr std::size_t kCaBundleReadLimit = 16 * 1024 * 1024;

struct PemSection {
  std::string label;
  std::string der;
};

// The PEM sections of `text` in order, or the fault of the first one that cannot be read.
std::expected<std::vector<PemSection>, std::string> read_pem_sections(std::string_view text) {
  std::vector<PemSection> sections;
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kDashes = "-----";
  std::size_t position = 0;
  while ((position = text.find(kBegin, position)) != std::string_view::npos) {
    const std::size_t label_start = position + kBegin.size();
    const std::size_t label_end = text.find(kDashes, label_start);
    const std::size_t line_end = text.find('\n', label_start);
    if (label_end == std::string_view::npos || (line_end != std::string_view::npos && line_end < label_end)) {
      return std::unexpected(fmt::format("malformed BEGIN line at byte {}", position));
    }
    const std::string label(text.substr(label_start, label_end - label_start));
    const std::string end_line = fmt::format("-----END {}-----", label);
    const std::size_t body_start = label_end + kDashes.size();
    const std::size_t end_position = text.find(end_line, body_start);
    if (end_position == std::string_view::npos) return std::unexpected(fmt::format("no END line for {}", label));
    std::string encoded;
    for (const char c : text.substr(body_start, end_position - body_start)) {
      if (c != '\n' && c != '\r' && c != ' ' && c != '\t') encoded.push_back(c);
    }
    auto der = foundation::base64Decode(encoded);
    if (!der) return std::unexpected(fmt::format("invalid base64 in the {} section", label));
    sections.push_back({label, std::move(*der)});
    position = end_position + end_line.size();
  }
  return sections;
}

void replace_every(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

LogEvent custom_ca_event(LogLevel level, std::string message, const ConfiguredCaBundle& bundle) {
  return {level, std::string(kCustomCaTarget), std::move(message), {{"source_env", bundle.source_env}, {"ca_path", bundle.path}}};
}

BuildCustomCaTransportError invalid_ca_file(const ConfiguredCaBundle& bundle, std::string detail) {
  return {.kind = BuildCustomCaTransportError::Kind::InvalidCaFile,
          .source_env = bundle.source_env,
          .path = bundle.path,
          .detail = std::move(detail)};
}

}  // namespace

std::string BuildCustomCaTransportError::text() const {
  const std::string transport = transport_error ? transport_error->text() : std::string();
  switch (kind) {
    case Kind::ReadCaFile:
      return fmt::format("Failed to read CA certificate file {} selected by {}: {}. {}", path, source_env,
                         read_error ? read_error->message : std::string(), kCustomCaHint);
    case Kind::InvalidCaFile:
      return fmt::format("Failed to load CA certificates from {} selected by {}: {}. {}", path, source_env, detail,
                         kCustomCaHint);
    case Kind::RegisterCertificate:
      return fmt::format("Failed to parse certificate #{} from {} selected by {}: {}. {}", certificate_index, path,
                         source_env, transport, kCustomCaHint);
    case Kind::BuildClientWithCustomCa:
      return fmt::format("Failed to build HTTP client while using CA bundle from {} ({}): {}", source_env, path,
                         transport);
    case Kind::BuildClientWithSystemRoots:
      return fmt::format("Failed to build HTTP client while using system root certificates: {}", transport);
  }
  return {};
}

std::string BuildCustomCaTransportError::debug_text() const {
  std::string fields;
  switch (kind) {
    case Kind::ReadCaFile:
      fields = fmt::format("source_env: {:?}, path: {:?}, source: {:?}", source_env, path,
                           read_error ? read_error->message : std::string());
      break;
    case Kind::InvalidCaFile:
      fields = fmt::format("source_env: {:?}, path: {:?}, detail: {:?}", source_env, path, detail);
      break;
    case Kind::RegisterCertificate:
      fields = fmt::format("source_env: {:?}, path: {:?}, certificate_index: {}, source: {:?}", source_env, path,
                           certificate_index, transport_error ? transport_error->text() : std::string());
      break;
    case Kind::BuildClientWithCustomCa:
      fields = fmt::format("source_env: {:?}, path: {:?}, source: {:?}", source_env, path,
                           transport_error ? transport_error->text() : std::string());
      break;
    case Kind::BuildClientWithSystemRoots:
      return fmt::format("BuildClientWithSystemRoots({:?})", transport_error ? transport_error->text() : std::string());
  }
  return fmt::format("{} {{ {} }}", foundation::caseName(kind), fields);
}

IoError BuildCustomCaTransportError::to_io_error() const {
  switch (kind) {
    case Kind::ReadCaFile:
      return {read_error ? read_error->kind : IoError::Kind::Other, text()};
    case Kind::InvalidCaFile:
    case Kind::RegisterCertificate:
      return {IoError::Kind::InvalidData, text()};
    case Kind::BuildClientWithCustomCa:
    case Kind::BuildClientWithSystemRoots:
      break;
  }
  return {IoError::Kind::Other, text()};
}

std::optional<ConfiguredCaBundle> select_ca_bundle(const platform::Environment& environment) {
  for (const char* name : {"VADED_CA_CERTIFICATE", "SSL_CERT_FILE"}) {
    const auto value = environment.value(name);
    if (value && !value->empty() && foundation::text::isValidUTF8(*value)) return ConfiguredCaBundle{name, *value};
  }
  return std::nullopt;
}

std::optional<std::string> first_der_element(const std::string& der) {
  const std::size_t size = der.size();
  if (size < 2) return std::nullopt;
  const auto length_byte = static_cast<unsigned char>(der[1]);
  std::uint64_t element_length = 0;
  if (length_byte < 0x80) {
    element_length = length_byte + 2u;
  } else {
    const std::size_t length_bytes = length_byte & 0x7F;
    if (length_bytes == 0 || length_bytes + 2 > size) return std::nullopt;
    std::uint64_t length = 0;
    for (std::size_t index = 0; index < length_bytes; ++index) {
      if (length >= (std::uint64_t{1} << 56)) return std::nullopt;
      length = (length << 8) | static_cast<unsigned char>(der[2 + index]);
    }
    if (length > UINT64_MAX - length_bytes - 2) return std::nullopt;
    element_length = length + length_bytes + 2;
  }
  if (element_length > size) return std::nullopt;
  return der.substr(0, static_cast<std::size_t>(element_length));
}

std::expected<std::vector<std::string>, BuildCustomCaTransportError> load_ca_bundle(const ConfiguredCaBundle& bundle) {
  const auto contents = foundation::readRegularFile(bundle.path, kCaBundleReadLimit);
  if (!contents) {
    return std::unexpected(BuildCustomCaTransportError{
        .kind = BuildCustomCaTransportError::Kind::ReadCaFile,
        .source_env = bundle.source_env,
        .path = bundle.path,
        .read_error = IoError{io_error_kind_of_errno(contents.error().errorNumber), contents.error().describe()}});
  }
  std::string text = foundation::text::replacingInvalidUTF8(contents->bytes);
  const bool normalised = text.find("TRUSTED CERTIFICATE") != std::string::npos;
  if (normalised) {
    write_log_event(custom_ca_event(LogLevel::info, "normalizing OpenSSL TRUSTED CERTIFICATE labels in custom CA bundle", bundle));
    replace_every(text, "BEGIN TRUSTED CERTIFICATE", "BEGIN CERTIFICATE");
    replace_every(text, "END TRUSTED CERTIFICATE", "END CERTIFICATE");
  }
  auto sections = read_pem_sections(text);
  if (!sections) return std::unexpected(invalid_ca_file(bundle, "failed to parse PEM file: " + sections.error()));
  std::vector<std::string> certificates;
  bool crl_seen = false;
  for (PemSection& section : *sections) {
    if (section.label == "CERTIFICATE") {
      if (normalised) {
        auto element = first_der_element(section.der);
        if (!element) {
          return std::unexpected(invalid_ca_file(
              bundle, "failed to extract certificate data from TRUSTED CERTIFICATE: invalid DER length"));
        }
        section.der = std::move(*element);
      }
      certificates.push_back(std::move(section.der));
    } else if (section.label == "X509 CRL" && !crl_seen) {
      crl_seen = true;
      write_log_event(custom_ca_event(LogLevel::info, "ignoring X509 CRL entries found in custom CA bundle", bundle));
    }
  }
  if (certificates.empty()) return std::unexpected(invalid_ca_file(bundle, "no certificates found in PEM file"));
  LogEvent loaded = custom_ca_event(LogLevel::info, "loaded certificates from custom CA bundle", bundle);
  loaded.fields.emplace_back("certificate_count", std::to_string(certificates.size()));
  write_log_event(std::move(loaded));
  return certificates;
}

}  // namespace vaded_http_client
