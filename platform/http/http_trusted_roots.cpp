#include "platform/http/http_trusted_roots.hpp"

#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace platform::http {

std::expected<std::shared_ptr<const HttpTrustedRoots>, std::string> HttpTrustedRoots::fromDer(
    const std::vector<std::string>& der) {
  std::shared_ptr<HttpTrustedRoots> roots(new HttpTrustedRoots());
  for (const std::string& certificate : der) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(certificate.data());
    X509* parsed = d2i_X509(nullptr, &bytes, static_cast<long>(certificate.size()));
    if (parsed == nullptr) return std::unexpected(std::string("the DER data is not an X.509 certificate"));
    roots->certificates_.push_back(parsed);
  }
  return roots;
}

HttpTrustedRoots::~HttpTrustedRoots() {
  for (void* certificate : certificates_) X509_free(static_cast<X509*>(certificate));
}

void HttpTrustedRoots::addTo(void* sslContext) const {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  for (void* certificate : certificates_) X509_STORE_add_cert(store, static_cast<X509*>(certificate));
}

}  // namespace platform::http
