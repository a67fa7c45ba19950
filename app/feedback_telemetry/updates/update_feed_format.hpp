#pragma once
// The names of our signed update feed: an RSS 2.0 document whose items carry elements and enclosure
// attributes of our own namespace, followed by an XML comment that holds the Ed25519 signature of every
// byte before it. The feed signer and the updater share these, so the two cannot drift apart.
#include <array>
#include <cstddef>
#include <string_view>

namespace wayfern::update_feed {

inline constexpr std::string_view kNamespace = "urn:ai.corvane.talvo:update-feed:1";

// The signature block opens with "<!-- " + the marker word + ":\n" (25 bytes) and ends at "-->".
inline constexpr std::string_view kSignatureMarkerWord = "corvane-talvo-feed";
inline constexpr std::string_view kSignatureMarkerLine = "<!-- corvane-talvo-feed:\n";
static_assert(kSignatureMarkerLine.size() == 25);
inline constexpr std::string_view kSignatureBlockEnd = "-->";
inline constexpr std::string_view kLengthKey = "length";
inline constexpr std::string_view kSignatureKey = "ed25519Signature";

// Item elements of our namespace.
inline constexpr std::string_view kBuildVersion = "buildVersion";
inline constexpr std::string_view kDisplayVersion = "displayVersion";
inline constexpr std::string_view kMinimumSystemVersion = "minimumSystemVersion";
inline constexpr std::string_view kMaximumSystemVersion = "maximumSystemVersion";
inline constexpr std::string_view kMinimumUpdateVersion = "minimumUpdateVersion";
inline constexpr std::string_view kHardwareRequirements = "hardwareRequirements";
inline constexpr std::string_view kUpdateChannel = "channel";
inline constexpr std::string_view kReleaseNotesLink = "releaseNotesLink";
inline constexpr std::string_view kFullReleaseNotesLink = "fullReleaseNotesLink";
inline constexpr std::string_view kTags = "tags";
inline constexpr std::array<std::string_view, 10> kItemElements = {
    kBuildVersion,         kDisplayVersion, kMinimumSystemVersion, kMaximumSystemVersion, kMinimumUpdateVersion,
    kHardwareRequirements, kUpdateChannel,  kReleaseNotesLink,     kFullReleaseNotesLink, kTags};

// Enclosure attributes: three of RSS 2.0 (no namespace) and three of ours.
inline constexpr std::string_view kEnclosureURL = "url";
inline constexpr std::string_view kEnclosureLength = "length";
inline constexpr std::string_view kEnclosureType = "type";
inline constexpr std::string_view kArchiveSignature = "archiveSignature";
inline constexpr std::string_view kOperatingSystem = "os";
inline constexpr std::string_view kInstallationType = "installationType";

// The values this build accepts.
inline constexpr std::string_view kOperatingSystemValue = "linux";
inline constexpr std::string_view kInstallationTypeValue = "application";
inline constexpr std::string_view kHardwareValue = "x86_64";

inline constexpr std::size_t kMaximumFeedBytes = 2'097'152;
inline constexpr std::size_t kMaximumItems = 100;
inline constexpr std::size_t kMaximumBuildLength = 128;

}  // namespace wayfern::update_feed
