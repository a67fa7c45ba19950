#include "browser_provider/page_actions/file_chooser_uploads/file_chooser_upload_arguments.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

const Json kChooserTarget = JsonObject{{"browserInstanceId", "instance"}, {"connectionId", "connection"}, {"tabId", 7}};
constexpr std::string_view kChooser = "0b7e4f5e-8a59-4c61-9d7e-2f1c9a3b5d60";

TEST(FileChooserUploadArguments, SetFilesTakesExactlyATargetAndALowercaseChooserID) {
  const auto invalid = Failure::workerProtocolViolation("fileChooser.setFiles arguments invalid");
  const struct {
    std::string_view name;
    Json arguments;
    std::optional<Failure> failure;
  } cases[] = {
      {"valid", JsonObject{{"target", kChooserTarget}, {"fileChooserId", kChooser}}, std::nullopt},
      {"upper case", JsonObject{{"target", kChooserTarget}, {"fileChooserId", "0B7E4F5E-8A59-4C61-9D7E-2F1C9A3B5D60"}},
       invalid},
      {"not a UUID", JsonObject{{"target", kChooserTarget}, {"fileChooserId", "chooser-1"}}, invalid},
      {"extra key", JsonObject{{"target", kChooserTarget}, {"fileChooserId", kChooser}, {"files", JsonArray{}}},
       invalid},
      {"no target", JsonObject{{"fileChooserId", kChooser}, {"tab", 1}}, invalid},
      {"bad target", JsonObject{{"target", JsonObject{{"tabId", 7}}}, {"fileChooserId", kChooser}},
       Failure::workerProtocolViolation("fileChooser.setFiles target arguments invalid")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decodeSetFilesArguments(BrowserProgramJSONValue(c.arguments));
    if (!c.failure) {
      ASSERT_TRUE(decoded) << decoded.error().code();
      EXPECT_EQ(decoded->fileChooserID, kChooser);
      EXPECT_EQ(decoded->target.tabID, 7);
    } else {
      EXPECT_EQ(decoded, std::unexpected(*c.failure));
    }
  }
}

TEST(FileChooserUploadArguments, DevelopmentFilesAreOneToThirtyTwoPathsAndTheTimeOutAnIntegerInRange) {
  const auto arguments = [](Json files, std::optional<Json> timeout = std::nullopt) {
    JsonObject object{{"target", kChooserTarget}, {"token", "token-1"}, {"files", std::move(files)}};
    if (timeout) object.emplace("timeoutMs", *timeout);
    return BrowserProgramJSONValue(Json(std::move(object)));
  };
  const auto argumentsInvalid = Failure::workerProtocolViolation("development-file-upload-arguments-invalid");
  EXPECT_EQ(decodeDevelopmentFilesArguments(arguments(JsonArray{})), std::unexpected(argumentsInvalid));
  EXPECT_EQ(decodeDevelopmentFilesArguments(arguments(JsonArray(33, Json("/tmp/a")))),
            std::unexpected(argumentsInvalid));
  EXPECT_EQ(decodeDevelopmentFilesArguments(arguments(JsonArray{1})), std::unexpected(argumentsInvalid));
  EXPECT_TRUE(decodeDevelopmentFilesArguments(arguments(JsonArray(32, Json("/tmp/a")))));

  const auto timeoutInvalid = Failure::workerProtocolViolation("development-file-upload-timeout-invalid");
  const struct {
    Json timeout;
    std::optional<std::int64_t> milliseconds;
  } timeouts[] = {
      {0, std::nullopt},           {2500.5, std::nullopt}, {"100", std::nullopt}, {2147483648LL, std::nullopt}, {1, 1},
      {2147483647LL, 2147483647LL}};
  for (const auto& t : timeouts) {
    SCOPED_TRACE(foundation::writeJson(t.timeout).value_or("?"));
    const auto decoded = decodeDevelopmentUploadTimeout(arguments(JsonArray{"/tmp/a"}, t.timeout));
    if (t.milliseconds) {
      EXPECT_EQ(decoded, std::chrono::milliseconds(*t.milliseconds));
    } else {
      EXPECT_EQ(decoded, std::unexpected(timeoutInvalid));
    }
  }
  EXPECT_EQ(decodeDevelopmentUploadTimeout(arguments(JsonArray{"/tmp/a"})), std::chrono::milliseconds(10'000));
}

}  // namespace
}  // namespace browser_provider
