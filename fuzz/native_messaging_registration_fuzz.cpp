// The files of the native-messaging registration read back from disk: a host manifest and its ownership
// receipt, any bytes each (the input's first line feed separates them). None may crash; a manifest or
// receipt that decodes encodes to bytes that decode the same; a receipt accepted as binding the manifest
// names exactly those bytes' digest and that manifest's fields, and the manifest passes the rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_ownership_receipt.hpp"
#include "foundation/crypto/sha256.hpp"

namespace {

constexpr std::string_view kManifestPath = "/home/u/.config/chromium/NativeMessagingHosts/com.corvane.zurirevi.dursabar.json";

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

template <class Decode, class Encode>
void checkRoundTrip(std::string_view bytes, Decode decode, Encode encode, std::string_view input) {
  const auto decoded = decode(bytes);
  if (!decoded) return;
  const auto encoded = encode(*decoded);
  if (!encoded) return;  // only over the size limit
  const auto again = decode(*encoded);
  if (!again || *again != *decoded) violated("a record does not decode from what it encodes to", input);
  if (encode(*again) != encoded) violated("a record encodes to different bytes twice", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto separator = input.find('\n');
  const std::string_view manifest = input.substr(0, separator);
  const std::string_view receipt = separator == std::string_view::npos ? std::string_view() : input.substr(separator + 1);
  checkRoundTrip(manifest, wayfern::decodeManifest, wayfern::encodeManifest, input);
  checkRoundTrip(receipt, wayfern::decodeOwnershipReceipt, wayfern::encodeOwnershipReceipt, input);

  const auto bound = wayfern::CorvaneZurireviNativeMessagingOwnershipReceipt::validatedBinding(manifest, receipt, kManifestPath);
  if (bound) {
    const auto decoded = wayfern::decodeManifest(manifest);
    if (!decoded) violated("a receipt binds bytes that are no manifest", input);
    if (bound->manifestSHA256 != foundation::sha256Hex(manifest) || bound->manifestPath != kManifestPath ||
        bound->hostExecutablePath != decoded->path || bound->origin != decoded->allowedOrigins.front()) {
      violated("an accepted receipt does not name the manifest it binds", input);
    }
    if (!wayfern::CorvaneZurireviNativeMessagingManifest::validateForCatalogIdentity(*decoded, bound->catalogIdentity)) {
      violated("a receipt binds a manifest that breaks the rules", input);
    }
  }
  return 0;
}
