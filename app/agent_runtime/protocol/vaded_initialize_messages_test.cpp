#include "app/agent_runtime/protocol/vaded_initialize_messages.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::int64_t kHandshakeLineLimit = 65536;

VadedJSONLCodec initializeMessagesCodec(std::int64_t lineLimit) { return VadedJSONLCodec(lineLimit, 64, 4096); }

VadedJSONValue parsed(std::string_view text) {
  auto value = foundation::readJson(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(VadedJSONValue());
}

std::string written(const VadedJSONValue& value) { return foundation::writeJson(value).value(); }

TEST(VadedInitializeMessages, RequestLineIsExactlyWhatTheAppServerExpects) {
  EXPECT_EQ(encodeInitializeRequestLine(initializeMessagesCodec(kHandshakeLineLimit)).value(),
            R"({"id":1,"method":"initialize","params":{"capabilities":{"experimentalApi":true,)"
            R"("mcpServerDovuveFormElicitation":false,"requestAttestation":false},)"
            R"("clientInfo":{"name":"corvane-talvo","title":"Corvane Talvo","version":"1.0"}}})"
            "\n");
}

TEST(VadedInitializeMessages, NotificationLineHasOnlyTheMethod) {
  EXPECT_EQ(encodeInitializedNotificationLine(kHandshakeLineLimit).value(), "{\"method\":\"initialized\"}\n");
}

TEST(VadedInitializeMessages, LinesRespectTheLineLimit) {
  const std::string line = encodeInitializeRequestLine(initializeMessagesCodec(kHandshakeLineLimit)).value();
  const auto size = static_cast<std::int64_t>(line.size());
  EXPECT_EQ(encodeInitializeRequestLine(initializeMessagesCodec(size)).value(), line);
  EXPECT_EQ(encodeInitializeRequestLine(initializeMessagesCodec(size - 1)).error(), VadedProtocolFailure::lineByteLimitExceeded(size - 1, size));
}

TEST(VadedInitializeMessages, OptionalMembersAreWrittenOnlyWhenPresent) {
  struct Case {
    VadedJSONValue encoded;
    std::string text;
  };
  VadedInitializeCapabilities emptyOptOut;
  emptyOptOut.optOutNotificationMethods = std::vector<std::string>{};
  VadedInitializeCapabilities twoOptOut;
  twoOptOut.optOutNotificationMethods = std::vector<std::string>{"item/started", "turn/diff"};
  const Case cases[] = {
      {toJSON(applicationInitializeParams().capabilities.value()),
       R"({"experimentalApi":true,"mcpServerDovuveFormElicitation":false,"requestAttestation":false})"},
      {toJSON(emptyOptOut),
       R"({"experimentalApi":false,"mcpServerDovuveFormElicitation":false,"optOutNotificationMethods":[],"requestAttestation":false})"},
      {toJSON(twoOptOut),
       R"({"experimentalApi":false,"mcpServerDovuveFormElicitation":false,"optOutNotificationMethods":["item/started","turn/diff"],"requestAttestation":false})"},
      {toJSON(VadedClientInfo{"n", std::nullopt, "2"}), R"({"name":"n","version":"2"})"},
      {toJSON(VadedInitializeParams{VadedClientInfo{"n", std::nullopt, "2"}, std::nullopt}),
       R"({"clientInfo":{"name":"n","version":"2"}})"},
      {toJSON(VadedInitializeResponse{"agent/1.0", "/home/u/VadedHome", "unix", "macos"}),
       R"({"platformFamily":"unix","platformOs":"macos","userAgent":"agent/1.0","vadedHome":"/home/u/VadedHome"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.encoded), c.text);
}

TEST(VadedInitializeMessages, RecordsReadBackWhatTheyWrite) {
  VadedInitializeCapabilities optOut;
  optOut.optOutNotificationMethods = std::vector<std::string>{"a"};
  const VadedInitializeParams params[] = {
      applicationInitializeParams(),
      VadedInitializeParams{VadedClientInfo{"n", std::nullopt, "2"}, std::nullopt},
      VadedInitializeParams{VadedClientInfo{"n", "t", "2"}, optOut},
  };
  for (const auto& p : params) EXPECT_EQ(foundation::decodeJSON<VadedInitializeParams>(toJSON(p)).value(), p);
  const VadedInitializeResponse response{"agent/1.0", "/h", "unix", "macos"};
  EXPECT_EQ(foundation::decodeJSON<VadedInitializeResponse>(toJSON(response)).value(), response);
}

TEST(VadedInitializeMessages, ReadingToleratesMissingOrNullOptionalsAndExtraMembers) {
  EXPECT_EQ(foundation::decodeJSON<VadedClientInfo>(parsed(R"({"name":"n","version":"1"})")).value(),
            (VadedClientInfo{"n", std::nullopt, "1"}));
  EXPECT_EQ(foundation::decodeJSON<VadedClientInfo>(parsed(R"({"name":"n","title":null,"version":"1"})")).value(),
            (VadedClientInfo{"n", std::nullopt, "1"}));
  EXPECT_EQ(foundation::decodeJSON<VadedInitializeCapabilities>(
                parsed(R"({"experimentalApi":true,"mcpServerDovuveFormElicitation":true,)"
                       R"("optOutNotificationMethods":null,"requestAttestation":true})"))
                .value(),
            (VadedInitializeCapabilities{true, true, std::nullopt, true}));
  EXPECT_EQ(foundation::decodeJSON<VadedInitializeParams>(parsed(R"({"clientInfo":{"name":"n","version":"1"}})"))
                .value()
                .capabilities,
            std::nullopt);
  EXPECT_EQ(decodeInitializeResponse(parsed(R"({"userAgent":"u","vadedHome":"/h","platformFamily":"unix",)"
                                            R"("platformOs":"macos","platformOS":"x","extra":[1,{"a":null}]})"))
                .value(),
            (VadedInitializeResponse{"u", "/h", "unix", "macos"}));
  // The values are not judged here: an empty user agent or another platform still decodes.
  EXPECT_EQ(decodeInitializeResponse(
                parsed(R"({"userAgent":"","vadedHome":"","platformFamily":"windows","platformOs":"macOS"})"))
                .value(),
            (VadedInitializeResponse{"", "", "windows", "macOS"}));
}

TEST(VadedInitializeMessages, RecordsWithAMissingNullOrMistypedRequiredMemberDoNotDecode) {
  const char* capabilities[] = {
      R"({"experimentalApi":true,"mcpServerDovuveFormElicitation":false})",
      R"({"experimentalAPI":true,"mcpServerDovuveFormElicitation":false,"requestAttestation":false})",
      R"({"experimentalApi":true,"mcpServerDovuVEFormElicitation":false,"requestAttestation":false})",
      R"({"experimentalApi":1,"mcpServerDovuveFormElicitation":false,"requestAttestation":false})",
      R"({"experimentalApi":true,"mcpServerDovuveFormElicitation":false,"requestAttestation":null})",
      R"({"experimentalApi":true,"mcpServerDovuveFormElicitation":false,"requestAttestation":false,)"
      R"("optOutNotificationMethods":["a",1]})",
      R"({"experimentalApi":true,"mcpServerDovuveFormElicitation":false,"requestAttestation":false,)"
      R"("optOutNotificationMethods":"a"})",
      R"([])",
  };
  for (const char* text : capabilities) {
    EXPECT_FALSE(foundation::decodeJSON<VadedInitializeCapabilities>(parsed(text)).has_value()) << text;
  }
  const char* clientInfos[] = {R"({"name":"n"})", R"({"version":"1"})", R"({"name":"n","version":1})",
                               R"({"name":"n","title":7,"version":"1"})", R"({"name":null,"version":"1"})"};
  for (const char* text : clientInfos) {
    EXPECT_FALSE(foundation::decodeJSON<VadedClientInfo>(parsed(text)).has_value()) << text;
  }
  EXPECT_FALSE(foundation::decodeJSON<VadedInitializeParams>(parsed(R"({"capabilities":null})")).has_value());
  EXPECT_FALSE(foundation::decodeJSON<VadedInitializeParams>(
                   parsed(R"({"clientInfo":{"name":"n","version":"1"},"capabilities":{}})"))
                   .has_value());
}

TEST(VadedInitializeMessages, AnswersThatAreNoResponseRecordFailWithResultDecodingFailed) {
  const VadedJSONValue answers[] = {
      parsed(R"({"userAgent":"u","vadedHome":"/h","platformFamily":"unix","platformOS":"macos"})"),
      parsed(R"({"userAgent":"u","vadedHome":7,"platformFamily":"unix","platformOs":"macos"})"),
      parsed(R"({"userAgent":"u","vadedHome":"/h","platformFamily":"unix","platformOs":null})"),
      parsed(R"({"userAgent":"u","vadedHome":"/h","platformFamily":"unix"})"),
      parsed(R"(["u","/h","unix","macos"])"),
      parsed(R"("u")"),
      VadedJSONValue(nullptr),
      VadedJSONValue(VadedJSONObject{{"userAgent", "u"},
                                     {"vadedHome", "/h"},
                                     {"platformFamily", "unix"},
                                     {"platformOs", "macos"},
                                     {"extra", std::numeric_limits<double>::infinity()}}),
  };
  for (const auto& answer : answers) {
    EXPECT_EQ(decodeInitializeResponse(answer), std::unexpected(VadedProtocolFailure::resultDecodingFailed()))
        << foundation::writeJson(answer).value_or("<non-finite>");
  }
}

}  // namespace
}  // namespace wayfern
