#pragma once
// The maker's side of the signed update feed, for tests: a key pair made at test time, feeds built from
// items and signed with it (the signature block after the document), and update archives signed the same
// way. Written from the feed's description, not from the updater's code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stand_ins {

inline constexpr std::string_view kUpdateFeedNamespace = "urn:ai.corvane.talvo:update-feed:1";

class FeedSigningKey {
 public:
  // A fresh Ed25519 pair from the system's random source.
  static FeedSigningKey generate();
  // The pair of a kept 32-byte private key, for a maker whose signatures must not change between runs.
  static FeedSigningKey fromSeed(std::vector<std::uint8_t> seed);

  const std::vector<std::uint8_t>& publicKey() const { return publicKey_; }
  std::string publicKeyBase64() const;
  // The raw 64-byte signature of `message`.
  std::string sign(std::string_view message) const;
  std::string signBase64(std::string_view message) const;

 private:
  std::vector<std::uint8_t> seed_;
  std::vector<std::uint8_t> publicKey_;
};

struct FeedItem {
  std::string build = {};
  std::optional<std::string> displayVersion = {};
  std::string enclosureURL = {};
  std::string archiveSignature = {};  // Base64
  std::optional<std::int64_t> length = {};
  std::string os = "linux";
  // Further children of the item, written as they stand ("<f:channel>beta</f:channel>").
  std::string extraElements = {};
};

// An RSS document whose items use the prefix "f" for the feed's namespace.
std::string feedDocument(const std::vector<FeedItem>& items);
// `content` followed by its signature block.
std::string signedFeed(std::string_view content, const FeedSigningKey& key);
// The block alone, for tests that assemble odd feeds.
std::string signatureBlock(std::string_view content, const FeedSigningKey& key);

}  // namespace stand_ins
