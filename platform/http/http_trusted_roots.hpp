#pragma once
// Certificates a client trusts in addition to the system's authorities, added to each TLS context the
// transfer sets up. Parsed once when the client is built.
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace platform::http {

class HttpTrustedRoots {
 public:
  // DER certificates; the library's complaint when one is not a certificate.
  static std::expected<std::shared_ptr<const HttpTrustedRoots>, std::string> fromDer(const std::vector<std::string>& der);
  ~HttpTrustedRoots();
  HttpTrustedRoots(const HttpTrustedRoots&) = delete;
  HttpTrustedRoots& operator=(const HttpTrustedRoots&) = delete;

  // Adds the certificates to an OpenSSL SSL_CTX's store.
  void addTo(void* sslContext) const;

 private:
  HttpTrustedRoots() = default;
  std::vector<void*> certificates_;  // X509*
};

}  // namespace platform::http
