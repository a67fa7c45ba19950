#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "app/feedback_telemetry/updates/macos_update_feed.hpp"
#include "app/feedback_telemetry/updates/update_feed_format.hpp"
#include "app/feedback_telemetry/updates/update_feed_signature.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/update_feed_host/update_feed_host.hpp"
#include "stand_ins/update_feed_host/update_feed_signer.hpp"

namespace wayfern {

void PrintTo(const UpdateFeedError& error, std::ostream* out) { *out << error.code() << ": " << error.message(); }

namespace {

using namespace std::chrono_literals;
using FeedCase = MacOSUpdateFeedFailure::Case;
using stand_ins::FeedItem;
using stand_ins::FeedSigningKey;

const FeedSigningKey& makerKey() {
  static const FeedSigningKey key = FeedSigningKey::generate();
  return key;
}

FeedItem item(std::string build, std::string extra = {}) {
  return FeedItem{.build = std::move(build),
                  .enclosureURL = "https://corvane-talvo.invalid/archives/talvo.tar.xz",
                  .archiveSignature = "c2lnbmF0dXJl",
                  .extraElements = std::move(extra)};
}

MacOSUpdateFeed feedAt(std::string url = "https://corvane-talvo.invalid/feed.xml") {
  return MacOSUpdateFeed{
      .url = std::move(url), .publicKey = makerKey().publicKey(), .hostBuild = "100", .systemVersion = "12.5.0"};
}

std::string signedWithMarker(std::string_view content, std::string_view block) {
  return std::string(content) + "<!-- corvane-talvo-feed:\n" + std::string(block) + "-->";
}

TEST(UpdateFeedSignature, AcceptsOnlyTheMakersSignatureOverTheWholeContent) {
  const std::string content = stand_ins::feedDocument({item("101")});
  const std::string signature = makerKey().signBase64(content);
  const std::string length = std::to_string(content.size());
  const FeedSigningKey otherKey = FeedSigningKey::generate();
  struct Case {
    const char* name;
    std::string feed;
    bool valid;
  } cases[] = {
      {"as signed", stand_ins::signedFeed(content, makerKey()), true},
      {"trailing bytes after the block", stand_ins::signedFeed(content, makerKey()) + "\ntrailing", true},
      {"length with a plus sign",
       signedWithMarker(content, "length: +" + length + "\ned25519Signature: " + signature + "\n"), true},
      {"colons before the key",
       signedWithMarker(content, "::length:" + length + "\ned25519Signature:\t" + signature + "\n"), true},
      {"another key", stand_ins::signedFeed(content, otherKey), false},
      {"one byte changed", "X" + stand_ins::signedFeed(content, makerKey()).substr(1), false},
      {"no block", content, false},
      {"no comment end",
       signedWithMarker(content, "length: " + length + "\ned25519Signature: " + signature + "\n")
           .substr(0, content.size() + 40),
       false},
      {"carriage returns",
       signedWithMarker(content, "length: " + length + "\r\ned25519Signature: " + signature + "\r\n"), false},
      {"blank before the colon",
       signedWithMarker(content, "length : " + length + "\ned25519Signature: " + signature + "\n"), false},
      {"wrong length", signedWithMarker(content, "length: 12\ned25519Signature: " + signature + "\n"), false},
      {"repeated key",
       signedWithMarker(content,
                        "length: " + length + "\nlength: " + length + "\ned25519Signature: " + signature + "\n"),
       false},
      {"signature not Base64", signedWithMarker(content, "length: " + length + "\ned25519Signature: @@@@\n"), false},
      {"line without value",
       signedWithMarker(content, "length: " + length + "\ned25519Signature: " + signature + "\nx:\n"), false},
  };
  for (const auto& c : cases) {
    const auto verified = verifiedFeedContent(c.feed, makerKey().publicKey());
    EXPECT_EQ(verified.has_value(), c.valid) << c.name;
    if (verified) {
      EXPECT_EQ(*verified, content) << c.name;
    } else {
      EXPECT_EQ(verified.error(), UpdateFeedError::feed(FeedCase::invalidSignature)) << c.name;
    }
  }
}

TEST(UpdateFeedSignature, TheLastMarkerOpensTheBlockAndEverythingBeforeItIsSigned) {
  const std::string content = stand_ins::feedDocument({item("101")}) + "<!-- corvane-talvo-feed:\nold -->\n";
  const std::string feed = stand_ins::signedFeed(content, makerKey());
  const auto verified = verifiedFeedContent(feed, makerKey().publicKey());
  ASSERT_TRUE(verified.has_value());
  EXPECT_EQ(*verified, content);
}

TEST(UpdateFeedDocument, PicksTheNewestEligibleReleaseAndRefusesMalformedItems) {
  std::string longBuild = "200";
  for (int character = 0; character < 125; ++character) longBuild += "\u00e9";
  const std::string channel = "<f:channel>beta</f:channel>";
  struct Case {
    const char* name;
    std::vector<FeedItem> items;
    std::optional<std::string> build;  // the release picked; none with `failure` unset: up to date
    bool unsupported = false;
  } cases[] = {
      {"newest of several", {item("101"), item("103"), item("102")}, "103"},
      {"same build as running is skipped", {item("100")}, std::nullopt},
      {"older build is skipped", {item("99")}, std::nullopt},
      {"a channel item is skipped even when newest", {item("105", channel), item("101")}, "101"},
      {"another system is skipped",
       {FeedItem{.build = "104", .enclosureURL = item("1").enclosureURL, .archiveSignature = "c2ln", .os = "other"}},
       std::nullopt},
      {"too new a system is skipped",
       {item("104", "<f:minimumSystemVersion>13</f:minimumSystemVersion>")},
       std::nullopt},
      {"too old a system is skipped",
       {item("104", "<f:maximumSystemVersion>12.4</f:maximumSystemVersion>")},
       std::nullopt},
      {"minimum update version above the running build",
       {item("104", "<f:minimumUpdateVersion>101</f:minimumUpdateVersion>")},
       std::nullopt},
      {"other hardware fails the feed",
       {item("101"), item("104", "<f:hardwareRequirements>arm64</f:hardwareRequirements>")},
       std::nullopt,
       true},
      {"unknown element of the namespace", {item("101", "<f:sneaky>1</f:sneaky>")}, std::nullopt, true},
      {"repeated build version", {item("101", "<f:buildVersion>102</f:buildVersion>")}, std::nullopt, true},
      {"plain http enclosure",
       {FeedItem{.build = "101", .enclosureURL = "http://corvane-talvo.invalid/a.tar.xz", .archiveSignature = "c2ln"}},
       std::nullopt,
       true},
      {"an empty archive signature is left to the engine",
       {FeedItem{.build = "101", .enclosureURL = item("1").enclosureURL, .archiveSignature = ""}},
       "101"},
      {"repeated release notes are harmless", {item("101", "<f:tags/><f:tags/>")}, "101"},
      {"a build of 128 characters in more bytes", {item(longBuild)}, longBuild},
      {"a build of 129 characters", {item(longBuild + "9")}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    const auto release =
        readFeedRelease(stand_ins::feedDocument(c.items), {.hostBuild = "100", .systemVersion = "12.5.0"});
    if (c.unsupported) {
      ASSERT_FALSE(release.has_value()) << c.name;
      EXPECT_EQ(release.error(), UpdateFeedError::feed(FeedCase::unsupportedFeed)) << c.name;
      continue;
    }
    ASSERT_TRUE(release.has_value()) << c.name << ": " << release.error().message();
    EXPECT_EQ(*release ? std::optional((*release)->build) : std::nullopt, c.build) << c.name;
  }
}

TEST(UpdateFeedDocument, RefusesDeclarationsOversizedChannelsAndOtherDocuments) {
  const UpdateFeedEligibility running{.hostBuild = "100", .systemVersion = "12.5.0"};
  std::vector<FeedItem> many(101, item("101"));
  const std::string good = stand_ins::feedDocument({item("101")});
  const std::string withComment = "<!-- <!DOCTYPE x> -->" + good.substr(good.find("<rss"));
  for (const std::string& document :
       {stand_ins::feedDocument(many), withComment, std::string("<feed><channel/></feed>"),
        std::string("<rss><channel/><channel/></rss>"), std::string("<rss>\xff</rss>")}) {
    const auto release = readFeedRelease(document, running);
    ASSERT_FALSE(release.has_value()) << document.substr(0, 80);
    EXPECT_EQ(release.error(), UpdateFeedError::feed(FeedCase::unsupportedFeed));
  }
  const auto broken = readFeedRelease("<rss><channel>", running);
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(std::holds_alternative<UpdateFeedXMLFailure>(broken.error().value));
  const auto release = readFeedRelease(stand_ins::feedDocument({item("101")}), running);
  ASSERT_TRUE(release && *release);
  EXPECT_EQ((*release)->displayVersion, "101");
  EXPECT_EQ((*release)->enclosure.archiveSignature, "c2lnbmF0dXJl");
}

class UpdateFeedFetch : public ::testing::Test {
 protected:
  MacOSUpdateFeed::Result fetch(MacOSUpdateFeed feed) {
    feed.transport = {.trust = {.certificateAuthorityFile = stand_ins::testCaCertificate()},
                      .connectTo = host.connectTo()};
    boost::asio::io_context io;
    return foundation::testing::waitOnIoContext(
        io, foundation::testing::futureOfAwaitable(io.get_executor(), feed.fetchRelease(transfers.multi())),
        foundation::testing::kWaitLimit, "the update feed");
  }

  stand_ins::UpdateFeedHost host;
  platform::http::HttpTransferThread transfers;
};

TEST_F(UpdateFeedFetch, ReadsTheSignedFeedOverHttps) {
  host.serveBody("/feed.xml", stand_ins::signedFeed(stand_ins::feedDocument({item("101")}), makerKey()));
  const auto release = fetch(feedAt());
  ASSERT_TRUE(release.has_value()) << release.error().message();
  ASSERT_TRUE(release->has_value());
  EXPECT_EQ((*release)->build, "101");
}

TEST_F(UpdateFeedFetch, RefusesWhatTheHostAnswersInsteadOfASignedFeed) {
  const std::string content = stand_ins::feedDocument({item("101")});
  host.serveBody("/other-key.xml", stand_ins::signedFeed(content, FeedSigningKey::generate()));
  host.serve("/empty", {.status = 204});
  host.redirect("/to-http", "http://corvane-talvo.invalid/feed.xml");
  host.redirect("/moved", host.url("/feed.xml"));
  host.serveBody("/feed.xml", stand_ins::signedFeed(content, makerKey()));
  std::string padded = content + std::string(update_feed::kMaximumFeedBytes, ' ');
  host.serveBody("/oversized.xml", stand_ins::signedFeed(padded, makerKey()));
  const std::string exact = stand_ins::signedFeed(content, makerKey());
  const std::string filler(update_feed::kMaximumFeedBytes - exact.size(), '\n');
  host.serveBody("/exactly-two-mib.xml", exact + filler);

  EXPECT_EQ(fetch(feedAt(host.url("/other-key.xml"))).error(), UpdateFeedError::feed(FeedCase::invalidSignature));
  EXPECT_EQ(fetch(feedAt(host.url("/missing.xml"))).error(), UpdateFeedError{MacOSUpdateFeedHTTPStatusFailure{404}});
  EXPECT_EQ(fetch(feedAt(host.url("/empty"))).error(), UpdateFeedError{MacOSUpdateFeedHTTPStatusFailure{204}});
  EXPECT_EQ(fetch(feedAt(host.url("/to-http"))).error(), UpdateFeedError::feed(FeedCase::invalidResponse));
  EXPECT_TRUE(fetch(feedAt(host.url("/moved"))).has_value());
  EXPECT_EQ(fetch(feedAt(host.url("/oversized.xml"))).error(), UpdateFeedError::feed(FeedCase::oversizedFeed));
  const auto exactRelease = fetch(feedAt(host.url("/exactly-two-mib.xml")));
  ASSERT_TRUE(exactRelease.has_value()) << exactRelease.error().message();
  EXPECT_EQ(UpdateFeedError{MacOSUpdateFeedHTTPStatusFailure{404}}.message(), "The update server returned HTTP 404.");
}

}  // namespace
}  // namespace wayfern
