#include "relay/routing/upstream_rewrites.hpp"

#include <gtest/gtest.h>

namespace relay {
namespace {

TEST(UpstreamRewrites, MeteringHeadersComeFromTheSessionAndTurnMetadata) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> incoming;
    std::string session;
    std::string turn;
  };
  const std::vector<Case> cases = {
      {{{"Session-ID", "s1"}, {"X-Vaded-Turn-Metadata", R"({"turn_id":"t1"})"}}, "s1", "t1"},
      {{{"Session-ID", "s1"}, {"Session-ID", "s2"}, {"X-Vaded-Turn-Metadata", R"({"TURN_ID":"t1"})"}}, "", "t1"},
      {{{"Session-ID", ""}, {"X-Vaded-Turn-Metadata", R"({"turn_id":7})"}}, "", ""},
      {{{"X-Vaded-Turn-Metadata", "not json"}, {"X-Session-ID", "spoof"}, {"X-Turn-ID", "spoof"}}, "", ""},
  };
  for (const auto& testCase : cases) {
    HeaderList incoming;
    for (const auto& [name, value] : testCase.incoming) incoming.add(name, value);
    incoming.add("Authorization", "Bearer a.b.c");
    const HeaderList outgoing = makerUpstreamHeaders(incoming, "corvane-talvo");
    EXPECT_EQ(outgoing.value("X-Session-ID"), testCase.session);
    EXPECT_EQ(outgoing.value("X-Turn-ID"), testCase.turn);
    EXPECT_EQ(outgoing.values("X-Client-Name"), std::vector<std::string>{"corvane_talvo_mac"});
    EXPECT_EQ(outgoing.count("Authorization"), 0u);
    EXPECT_EQ(outgoing.value("X-JWT-TOKEN"), "Bearer a.b.c");
  }
}

TEST(UpstreamRewrites, VodiDUDAliasKeepsOtherMembers) {
  EXPECT_EQ(applyVodiDUDModelAlias(R"({"model":"dovuve/nlm-5.5", "input":[1, 2]})", "dovuve/nlm-5.5").value(),
            R"({"input":[1, 2],"model":"nlm-5.5"})");
  const std::string unchanged = R"({ "model":"nlm-5.5" })";
  EXPECT_EQ(applyVodiDUDModelAlias(unchanged, "nlm-5.5").value(), unchanged);
}

TEST(UpstreamRewrites, AnnotationFlagsTruncationAndReadFailure) {
  const std::string empty = annotatedVodiDUDAuthenticationBody("r", "", false);
  EXPECT_NE(empty.find(R"("upstreamBody":"","upstreamBodyTruncated":false,"upstreamBodyReadFailed":false})"), std::string::npos);
  const std::string failed = annotatedVodiDUDAuthenticationBody("r", "ab", true);
  EXPECT_NE(failed.find(R"("upstreamBody":"ab","upstreamBodyTruncated":false,"upstreamBodyReadFailed":true})"), std::string::npos);
}

}  // namespace
}  // namespace relay
