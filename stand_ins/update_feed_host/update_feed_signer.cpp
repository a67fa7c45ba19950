#include "stand_ins/update_feed_host/update_feed_signer.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

#include "foundation/text/base64.hpp"

namespace stand_ins {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::unique_ptr<EVP_PKEY, KeyFree> privateKeyOf(const std::vector<std::uint8_t>& seed) {
  std::unique_ptr<EVP_PKEY, KeyFree> key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
  if (!key) throw std::runtime_error("the Ed25519 key could not be made");
  return key;
}

}  // namespace

FeedSigningKey FeedSigningKey::generate() {
  std::vector<std::uint8_t> seed(32);
  if (RAND_bytes(seed.data(), 32) != 1) throw std::runtime_error("no random bytes for the key");
  return fromSeed(std::move(seed));
}

FeedSigningKey FeedSigningKey::fromSeed(std::vector<std::uint8_t> seed) {
  FeedSigningKey pair;
  pair.seed_ = std::move(seed);
  auto key = privateKeyOf(pair.seed_);
  std::size_t length = 32;
  pair.publicKey_.resize(length);
  if (EVP_PKEY_get_raw_public_key(key.get(), pair.publicKey_.data(), &length) != 1 || length != 32)
    throw std::runtime_error("the public key could not be read");
  return pair;
}

std::string FeedSigningKey::publicKeyBase64() const { return foundation::base64Encode(publicKey_); }

std::string FeedSigningKey::sign(std::string_view message) const {
  auto key = privateKeyOf(seed_);
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
    throw std::runtime_error("signing failed");
  return signature;
}

std::string FeedSigningKey::signBase64(std::string_view message) const {
  return foundation::base64Encode(sign(message));
}

std::string feedDocument(const std::vector<FeedItem>& items) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:f=\"" +
                     std::string(kUpdateFeedNamespace) + "\">\n<channel>\n<title>Corvane Talvo</title>\n";
  for (const FeedItem& item : items) {
    text += "<item>\n<title>Build " + item.build + "</title>\n<f:buildVersion>" + item.build + "</f:buildVersion>\n";
    if (item.displayVersion) text += "<f:displayVersion>" + *item.displayVersion + "</f:displayVersion>\n";
    text += item.extraElements;
    text += "<enclosure url=\"" + item.enclosureURL + "\" type=\"application/x-xz\" f:archiveSignature=\"" +
            item.archiveSignature + "\" f:os=\"" + item.os + "\"";
    if (item.length) text += " length=\"" + std::to_string(*item.length) + "\"";
    text += "/>\n</item>\n";
  }
  return text + "</channel>\n</rss>\n";
}

std::string signatureBlock(std::string_view content, const FeedSigningKey& key) {
  return "<!-- corvane-talvo-feed:\nlength: " + std::to_string(content.size()) +
         "\ned25519Signature: " + key.signBase64(content) + "\n-->\n";
}

std::string signedFeed(std::string_view content, const FeedSigningKey& key) {
  return std::string(content) + signatureBlock(content, key);
}

}  // namespace stand_ins
