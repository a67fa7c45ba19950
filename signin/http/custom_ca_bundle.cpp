#include "signin/http/custom_ca_bundle.hpp"

#include <fmt/format.h>

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/utf8.hpp"
#include "signin/http/log_event.hpp"

namespace signin {
namespace {

constexpr std::string_view kCustomCaTarget = "vaded_http_client::custom_ca";
// A bundle of every public root is about 200 KiB; anything near this limit is no certificate bundle.
constexpr std::size_t kCaBundleReadLimit = 16 * 1024 * 1024;

struct PemSection {
  std::string label;
  std::string der;
};

// The PEM sections of `text` in order, or the fault of the first one that cannot be read.
std::expected<std::vector<PemSection>, std::string> readPemSections(std::string_view text) {
  std::vector<PemSection> sections;
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kDashes = "-----";
  std::size_t position = 0;
  while ((position = text.find(kBegin, position)) != std::string_view::npos) {
    const std::size_t labelStart = position + kBegin.size();
    const std::size_t labelEnd = text.find(kDashes, labelStart);
    const std::size_t lineEnd = text.find('\n', labelStart);
    if (labelEnd == std::string_view::npos || (lineEnd != std::string_view::npos && lineEnd < labelEnd)) {
      return std::unexpected(fmt::format("malformed BEGIN line at byte {}", position));
    }
    const std::string label(text.substr(labelStart, labelEnd - labelStart));
    const std::string endLine = fmt::format("-----END {}-----", label);
    const std::size_t bodyStart = labelEnd + kDashes.size();
    const std::size_t endPosition = text.find(endLine, bodyStart);
    if (endPosition == std::string_view::npos) return std::unexpected(fmt::format("no END line for {}", label));
    std::string encoded;
    for (const char c : text.substr(bodyStart, endPosition - bodyStart)) {
      if (c != '\n' && c != '\r' && c != ' ' && c != '\t') encoded.push_back(c);
    }
    auto der = foundation::base64Decode(encoded);
    if (!der) return std::unexpected(fmt::format("invalid base64 in the {} section", label));
    sections.push_back({label, std::move(*der)});
    position = endPosition + endLine.size();
  }
  return sections;
}

void replaceEvery(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

LogEvent customCaEvent(LogLevel level, std::string message, const ConfiguredCaBundle& bundle) {
  return {level, std::string(kCustomCaTarget), std::move(message), {{"source_env", bundle.sourceEnv}, {"ca_path", bundle.path}}};
}

BuildCustomCaTransportError invalidCaFile(const ConfiguredCaBundle& bundle, std::string detail) {
  return {.kind = BuildCustomCaTransportError::Kind::InvalidCaFile,
          .sourceEnv = bundle.sourceEnv,
          .path = bundle.path,
          .detail = std::move(detail)};
}

}  // namespace

std::string BuildCustomCaTransportError::text() const {
  const std::string transport = transportError ? transportError->text() : std::string();
  switch (kind) {
    case Kind::ReadCaFile:
      return fmt::format("Failed to read CA certificate file {} selected by {}: {}. {}", path, sourceEnv,
                         readError ? readError->message : std::string(), kCustomCaHint);
    case Kind::InvalidCaFile:
      return fmt::format("Failed to load CA certificates from {} selected by {}: {}. {}", path, sourceEnv, detail,
                         kCustomCaHint);
    case Kind::RegisterCertificate:
      return fmt::format("Failed to parse certificate #{} from {} selected by {}: {}. {}", certificateIndex, path,
                         sourceEnv, transport, kCustomCaHint);
    case Kind::BuildClientWithCustomCa:
      return fmt::format("Failed to build HTTP client while using CA bundle from {} ({}): {}", sourceEnv, path,
                         transport);
    case Kind::BuildClientWithSystemRoots:
      return fmt::format("Failed to build HTTP client while using system root certificates: {}", transport);
  }
  return {};
}

std::string BuildCustomCaTransportError::debugText() const {
  std::string fields;
  switch (kind) {
    case Kind::ReadCaFile:
      fields = fmt::format("source_env: {:?}, path: {:?}, source: {:?}", sourceEnv, path,
                           readError ? readError->message : std::string());
      break;
    case Kind::InvalidCaFile:
      fields = fmt::format("source_env: {:?}, path: {:?}, detail: {:?}", sourceEnv, path, detail);
      break;
    case Kind::RegisterCertificate:
      fields = fmt::format("source_env: {:?}, path: {:?}, certificate_index: {}, source: {:?}", sourceEnv, path,
                           certificateIndex, transportError ? transportError->text() : std::string());
      break;
    case Kind::BuildClientWithCustomCa:
      fields = fmt::format("source_env: {:?}, path: {:?}, source: {:?}", sourceEnv, path,
                           transportError ? transportError->text() : std::string());
      break;
    case Kind::BuildClientWithSystemRoots:
      return fmt::format("BuildClientWithSystemRoots({:?})", transportError ? transportError->text() : std::string());
  }
  return fmt::format("{} {{ {} }}", foundation::caseName(kind), fields);
}

IoError BuildCustomCaTransportError::toIoError() const {
  switch (kind) {
    case Kind::ReadCaFile:
      return {readError ? readError->kind : IoError::Kind::other, text()};
    case Kind::InvalidCaFile:
    case Kind::RegisterCertificate:
      return {IoError::Kind::invalidData, text()};
    case Kind::BuildClientWithCustomCa:
    case Kind::BuildClientWithSystemRoots:
      break;
  }
  return {IoError::Kind::other, text()};
}

std::optional<ConfiguredCaBundle> selectCaBundle(const platform::Environment& environment) {
  for (const char* name : {"VADED_CA_CERTIFICATE", "SSL_CERT_FILE"}) {
    const auto value = environment.value(name);
    if (value && !value->empty() && foundation::text::isValidUTF8(*value)) return ConfiguredCaBundle{name, *value};
  }
  return std::nullopt;
}

std::optional<std::string> firstDerElement(const std::string& der) {
  const std::size_t size = der.size();
  if (size < 2) return std::nullopt;
  const auto lengthByte = static_cast<unsigned char>(der[1]);
  std::uint64_t elementLength = 0;
  if (lengthByte < 0x80) {
    elementLength = lengthByte + 2u;
  } else {
    const std::size_t lengthBytes = lengthByte & 0x7F;
    if (lengthBytes == 0 || lengthBytes + 2 > size) return std::nullopt;
    std::uint64_t length = 0;
    for (std::size_t index = 0; index < lengthBytes; ++index) {
      if (length >= (std::uint64_t{1} << 56)) return std::nullopt;
      length = (length << 8) | static_cast<unsigned char>(der[2 + index]);
    }
    if (length > UINT64_MAX - lengthBytes - 2) return std::nullopt;
    elementLength = length + lengthBytes + 2;
  }
  if (elementLength > size) return std::nullopt;
  return der.substr(0, static_cast<std::size_t>(elementLength));
}

std::expected<std::vector<std::string>, BuildCustomCaTransportError> loadCaBundle(const ConfiguredCaBundle& bundle) {
  const auto contents = foundation::readRegularFile(bundle.path, kCaBundleReadLimit);
  if (!contents) {
    return std::unexpected(BuildCustomCaTransportError{
        .kind = BuildCustomCaTransportError::Kind::ReadCaFile,
        .sourceEnv = bundle.sourceEnv,
        .path = bundle.path,
        .readError = IoError{ioErrorKindOfErrno(contents.error().errorNumber), contents.error().describe()}});
  }
  std::string text = foundation::text::replacingInvalidUTF8(contents->bytes);
  const bool normalised = text.find("TRUSTED CERTIFICATE") != std::string::npos;
  if (normalised) {
    writeLogEvent(customCaEvent(LogLevel::info, "normalizing OpenSSL TRUSTED CERTIFICATE labels in custom CA bundle", bundle));
    replaceEvery(text, "BEGIN TRUSTED CERTIFICATE", "BEGIN CERTIFICATE");
    replaceEvery(text, "END TRUSTED CERTIFICATE", "END CERTIFICATE");
  }
  auto sections = readPemSections(text);
  if (!sections) return std::unexpected(invalidCaFile(bundle, "failed to parse PEM file: " + sections.error()));
  std::vector<std::string> certificates;
  bool crlSeen = false;
  for (PemSection& section : *sections) {
    if (section.label == "CERTIFICATE") {
      if (normalised) {
        auto element = firstDerElement(section.der);
        if (!element) {
          return std::unexpected(invalidCaFile(
              bundle, "failed to extract certificate data from TRUSTED CERTIFICATE: invalid DER length"));
        }
        section.der = std::move(*element);
      }
      certificates.push_back(std::move(section.der));
    } else if (section.label == "X509 CRL" && !crlSeen) {
      crlSeen = true;
      writeLogEvent(customCaEvent(LogLevel::info, "ignoring X509 CRL entries found in custom CA bundle", bundle));
    }
  }
  if (certificates.empty()) return std::unexpected(invalidCaFile(bundle, "no certificates found in PEM file"));
  LogEvent loaded = customCaEvent(LogLevel::info, "loaded certificates from custom CA bundle", bundle);
  loaded.fields.emplace_back("certificate_count", std::to_string(certificates.size()));
  writeLogEvent(std::move(loaded));
  return certificates;
}

}  // namespace signin
