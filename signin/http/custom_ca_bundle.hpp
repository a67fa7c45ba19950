#pragma once
// The certificate bundle a client may trust besides the system's roots: selected by
// VADED_CA_CERTIFICATE, else SSL_CERT_FILE, and read as PEM (OpenSSL's TRUSTED CERTIFICATE form too).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "signin/http/io_error.hpp"
#include "signin/http/transport_error.hpp"

namespace vaded_http_client {

struct ConfiguredCaBundle {
  std::string source_env;  // the variable that selected it
  std::string path;
  friend bool operator==(const ConfiguredCaBundle&, const ConfiguredCaBundle&) = default;
};

struct BuildCustomCaTransportError {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, ReadCaFile, InvalidCaFile, RegisterCertificate, BuildClientWithCustomCa,
                               BuildClientWithSystemRoots)

  Kind kind;
  std::string source_env = {};  // not for BuildClientWithSystemRoots
  std::string path = {};       // not for BuildClientWithSystemRoots
  std::string detail = {};     // InvalidCaFile
  std::optional<IoError> read_error = {};              // ReadCaFile
  std::size_t certificate_index = 0;                   // RegisterCertificate, counted from 1
  std::optional<TransportError> transport_error = {};  // RegisterCertificate and the builds

  std::string text() const;
  std::string debug_text() const;
  // As an I/O error: the read's own kind, invalid data for a bad bundle, other for a failed build.
  IoError to_io_error() const;
  friend bool operator==(const BuildCustomCaTransportError&, const BuildCustomCaTransportError&) = default;
};

inline constexpr std::string_view kCustomCaHint =
    "If you set VADED_CA_CERTIFICATE or SSL_CERT_FILE, ensure it points to a PEM file containing one or more "
    "CERTIFICATE blocks, or unset it to use system roots.";

// The bundle the environment selects: the first of the two variables that is set, valid UTF-8 and not empty.
std::optional<ConfiguredCaBundle> select_ca_bundle(const platform::Environment& environment);

// The bundle's certificates (DER, in file order); ReadCaFile or InvalidCaFile otherwise.
std::expected<std::vector<std::string>, BuildCustomCaTransportError> load_ca_bundle(const ConfiguredCaBundle& bundle);

// The first DER element of `der` (a certificate followed by OpenSSL's trust settings); none when its
// length field is broken or claims more bytes than there are.
std::optional<std::string> first_der_element(const std::string& der);

}  // namespace vaded_http_client
