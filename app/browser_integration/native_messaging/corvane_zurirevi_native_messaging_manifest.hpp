#pragma once
// Chrome's host manifest for the extension's native-messaging host, the rules that make one acceptable,
// and its byte-exact JSON form: compact, keys sorted, "/" unescaped, so the same manifest always gives
// the same bytes and an ownership receipt can bind them by digest.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog_identity.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_manifest_failure.hpp"

namespace wayfern {

struct CorvaneZurireviNativeMessagingManifest {
  static constexpr std::string_view kHostName = "com.corvane.zurirevi.dursabar";
  static constexpr std::string_view kDescription = "Corvane Talvo Corvane Zurirevi Native Messaging Host";
  static constexpr std::string_view kEarlierDescription = "Dursa Bar Corvane Zurirevi Native Messaging Host";
  static constexpr std::string_view kTransportType = "stdio";
  static constexpr std::string_view kHostExecutableFileName = "corvane-talvo-corvane-operator-native-host";
  static constexpr std::string_view kEarlierHostExecutableFileName = "dursa-bar-corvane-operator-native-host";
  // The longest encoding written or read.
  static constexpr std::size_t kMaximumEncodedBytes = 65536;

  std::string name;
  std::string description;
  std::string path;
  std::string type;
  std::vector<std::string> allowedOrigins;

  using Failure = CorvaneZurireviNativeMessagingManifestFailure;

  // The manifest the system writes for the host executable at `hostExecutablePath`.
  static std::expected<CorvaneZurireviNativeMessagingManifest, Failure> make(std::string_view hostExecutablePath,
                                                                             std::string_view allowedOrigin);
  // The path itself when it is absolute, standardized, without "~" and ends in `expectedFileName`.
  static std::expected<std::string, Failure> validatedHostExecutablePath(std::string_view path,
                                                                         std::string_view expectedFileName);

  // The first rule the manifest breaks; `acceptEarlierDescription` also takes a manifest of the earlier
  // product name (with its earlier executable name).
  static std::expected<void, Failure> validate(const CorvaneZurireviNativeMessagingManifest& manifest,
                                               bool acceptEarlierDescription);
  // `validate` in its tolerant form, then the origin's extension must be the identity's built-in one.
  static std::expected<void, Failure> validateForCatalogIdentity(const CorvaneZurireviNativeMessagingManifest& manifest,
                                                                 CorvaneZurireviExtensionCatalogIdentity identity);

  friend bool operator==(const CorvaneZurireviNativeMessagingManifest&,
                         const CorvaneZurireviNativeMessagingManifest&) = default;
};

// `manifestEncodingFailed` when the text would exceed 65,536 bytes.
std::expected<std::string, CorvaneZurireviNativeMessagingManifestFailure> encodeManifest(
    const CorvaneZurireviNativeMessagingManifest& manifest);
// Every key with its JSON type; unknown keys are ignored. Any fault is `manifestDecodingFailed`.
std::expected<CorvaneZurireviNativeMessagingManifest, CorvaneZurireviNativeMessagingManifestFailure> decodeManifest(
    std::string_view bytes);

}  // namespace wayfern
