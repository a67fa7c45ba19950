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

namespace signin {

struct ConfiguredCaBundle {
  std::string sourceEnv;  // the variable that selected it
  std::string path;
  friend bool operator==(const ConfiguredCaBundle&, const ConfiguredCaBundle&) = default;
};

struct BuildCustomCaTransportError {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, ReadCaFile, InvalidCaFile, RegisterCertificate, BuildClientWithCustomCa,
                               BuildClientWithSystemRoots)

  Kind kind;
  std::string sourceEnv = {};  // not for BuildClientWithSystemRoots
  std::string path = {};       // not for BuildClientWithSystemRoots
  std::string detail = {};     // InvalidCaFile
  std::optional<IoError> readError = {};              // ReadCaFile
  std::size_t certificateIndex = 0;                   // RegisterCertificate, counted from 1
  std::optional<TransportError> transportError = {};  // RegisterCertificate and the builds

  std::string text() const;
  std::string debugText() const;
  // As an I/O error: the read's own kind, invalid data for a bad bundle, other for a failed build.
  IoError toIoError() const;
  friend bool operator==(const BuildCustomCaTransportError&, const BuildCustomCaTransportError&) = default;
};

inline constexpr std::string_view kCustomCaHint =
    "If you set VADED_CA_CERTIFICATE or SSL_CERT_FILE, ensure it points to a PEM file containing one or more "
    "CERTIFICATE blocks, or unset it to use system roots.";

// The bundle the environment selects: the first of the two variables that is set, valid UTF-8 and not empty.
std::optional<ConfiguredCaBundle> selectCaBundle(const platform::Environment& environment);

// The bundle's certificates (DER, in file order); ReadCaFile or InvalidCaFile otherwise.
std::expected<std::vector<std::string>, BuildCustomCaTransportError> loadCaBundle(const ConfiguredCaBundle& bundle);

// The first DER element of `der` (a certificate followed by OpenSSL's trust settings); none when its
// length field is broken or claims more bytes than there are.
std::optional<std::string> firstDerElement(const std::string& der);

}  // namespace signin
