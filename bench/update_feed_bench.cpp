// The signed update feed: a feed of 100 items verified and read (signature check, declaration check,
// XML parse and item rules) against its signature check alone, measured in the same run. The goal: the
// whole check stays under 20 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/feedback_telemetry/updates/macos_update_feed.hpp"
#include "app/feedback_telemetry/updates/update_feed_signature.hpp"
#include "bench/side_by_side.hpp"
#include "stand_ins/update_feed_host/update_feed_signer.hpp"

namespace {

struct SignedFeed {
  stand_ins::FeedSigningKey key = stand_ins::FeedSigningKey::generate();
  std::string bytes;
};

// A hundred eligible items with release notes and a system range, as a long-lived feed carries them.
const SignedFeed& feedOf100Items() {
  static const SignedFeed feed = [] {
    SignedFeed made;
    std::vector<stand_ins::FeedItem> items;
    for (int build = 101; build <= 200; ++build)
      items.push_back(
          {.build = std::to_string(build),
           .displayVersion = "1." + std::to_string(build),
           .enclosureURL = "https://corvane-talvo.invalid/archives/talvo-" + std::to_string(build) + ".tar.gz",
           .archiveSignature = made.key.signBase64(std::to_string(build)),
           .length = 48'000'000 + build,
           .extraElements = "<description>Fixes and improvements for build " + std::to_string(build) +
                            ".</description>\n<f:releaseNotesLink>https://corvane-talvo.invalid/notes/" +
                            std::to_string(build) +
                            "</f:releaseNotesLink>\n"
                            "<f:minimumSystemVersion>11.0</f:minimumSystemVersion>\n"});
    made.bytes = stand_ins::signedFeed(stand_ins::feedDocument(items), made.key);
    return made;
  }();
  return feed;
}

void FeedOf100ItemsAgainstItsSignatureCheck(benchmark::State& state) {
  const SignedFeed& feed = feedOf100Items();
  const wayfern::MacOSUpdateFeed gate{.url = "https://corvane-talvo.invalid/feed.xml",
                                      .publicKey = feed.key.publicKey(),
                                      .hostBuild = "100",
                                      .systemVersion = "12.5.0"};
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        auto release = gate.parseRelease(feed.bytes);
        if (!release || !*release || (*release)->build != "200") std::abort();  // measures nothing otherwise
        benchmark::DoNotOptimize(release);
      },
      [&] {
        auto content = wayfern::verifiedFeedContent(feed.bytes, feed.key.publicKey());
        if (!content) std::abort();
        benchmark::DoNotOptimize(content);
      });
}

}  // namespace

BENCHMARK(FeedOf100ItemsAgainstItsSignatureCheck)->Unit(benchmark::kMicrosecond);
