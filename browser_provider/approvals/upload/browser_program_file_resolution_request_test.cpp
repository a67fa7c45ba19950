#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"

#include <gtest/gtest.h>

#include "browser_provider/approvals/upload/browser_upload_failure.hpp"
#include "browser_provider/approvals/upload/browser_upload_test_support.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/parsed_json.hpp"

namespace browser_provider {
namespace browser_program_file_resolution_request_test {

using wayfern::testing::parsedJson;

const foundation::Json kArguments = foundation::JsonObject{
    {"fileChooserId", "chooser-1"},
    {"target", foundation::JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", "connection-1"}, {"tabId", 7}}}};

BrowserProgramFileResolutionRequest request(bool isMultiple, std::string url = "https://forms.example/a/upload") {
  return BrowserProgramFileResolutionRequest::make(upload_testing::chooserBinding(isMultiple, std::move(url)), kArguments,
                                                   "subcall-1")
      .value();
}

TEST(BrowserProgramFileResolutionRequest, MessageSaysWhatIsChosenWhereAndThatPathsStayLocal) {
  struct Case {
    bool isMultiple;
    const char* message;
  };
  for (const auto& [isMultiple, message] : {
           Case{false,
                "Choose the local file to upload to the exact Chrome file input below. File paths remain local to "
                "Corvane Talvo and are not returned to the model.\n\nCurrent URL: https://forms.example/a/upload\n"
                "Browser instance: instance-1\nConnection: connection-1\nTab: 7\nSelection: one file"},
           Case{true,
                "Choose the local files to upload to the exact Chrome file input below. File paths remain local to "
                "Corvane Talvo and are not returned to the model.\n\nCurrent URL: https://forms.example/a/upload\n"
                "Browser instance: instance-1\nConnection: connection-1\nTab: 7\nSelection: one or more files"},
       }) {
    EXPECT_EQ(request(isMultiple).message, message);
  }
}

TEST(BrowserProgramFileResolutionRequest, URLInTheMessageIsOneBoundedLineWhileTheDigestKeepsItWhole) {
  const std::string longURL = "https://forms.example/" + std::string(300, 'x');
  const auto cut = request(false, longURL);
  const auto other = request(false, longURL + "y");
  const auto controls = request(false, "https://forms.example/\ta\nb\u202Ec");

  EXPECT_NE(cut.message.find("Current URL: " + longURL.substr(0, 256) + "\nBrowser"), std::string::npos);
  EXPECT_EQ(cut.message, other.message);
  EXPECT_NE(cut.operationDigest, other.operationDigest);
  EXPECT_NE(controls.message.find("Current URL: https://forms.example/ a b c\n"), std::string::npos);
}

TEST(BrowserProgramFileResolutionRequest, DigestIsOfTheCanonicalCallAndChooserAndEachRequestHasItsOwnID) {
  const auto first = request(true);
  const auto second = request(true);
  const std::string digested =
      R"({"arguments":{"fileChooserId":"chooser-1","target":{"browserInstanceId":"instance-1","connectionId":"connection-1","tabId":7}},)"
      R"("chooser":{"backendDOMNodeId":42,"fileChooserId":"chooser-1","isMultiple":true,"sourceDocument":{"frameId":"frame-1","loaderId":"loader-1","url":"https://forms.example/a/upload"},)"
      R"("target":{"browserInstanceId":"instance-1","connectionId":"connection-1","tabId":7}},)"
      R"("method":"browser.fileChooser.setFiles","programSubcallId":"subcall-1"})";

  EXPECT_EQ(first.operationDigest, foundation::sha256Hex(digested));
  EXPECT_EQ(first.operationDigest, second.operationDigest);
  EXPECT_NE(first.resolutionID, second.resolutionID);
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(first.resolutionID));
  EXPECT_EQ(first.method, "browser.fileChooser.setFiles");
  auto otherSubcall = BrowserProgramFileResolutionRequest::make(upload_testing::chooserBinding(true), kArguments, "subcall-2");
  EXPECT_NE(otherSubcall->operationDigest, first.operationDigest);
}

TEST(BrowserProgramFileResolutionRequest, ArgumentsWithANumberJSONCannotHoldAreRefused) {
  const foundation::Json arguments = foundation::JsonObject{{"count", std::numeric_limits<double>::infinity()}};

  const auto made = BrowserProgramFileResolutionRequest::make(upload_testing::chooserBinding(false), arguments, "subcall-1");

  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().code(), "browserProgram.workerProtocolViolation");
}

TEST(BrowserProgramFileResolutionRequest, FormAsksForTheTokenOfTheApplicationsPicker) {
  for (const bool isMultiple : {false, true}) {
    const auto made = request(isMultiple);
    const foundation::Json expected = parsedJson(
        R"({"mode":"form","requestedSchema":{"type":"object","properties":{"authorizationToken":{"type":"string",)"
        R"("title":"Corvane Talvo file authorization","description":"Use the Corvane Talvo file picker; do not enter a path.",)"
        R"("minLength":36,"maxLength":36}},"required":["authorizationToken"]}})");
    auto params = made.elicitationParams();
    auto* object = params.ifObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(*params.find("_meta"),
              (foundation::Json(foundation::JsonObject{{"corvane_talvo_interaction_kind", "browser_file_upload"},
                                                       {"file_resolution_id", made.resolutionID},
                                                       {"operation_digest", made.operationDigest},
                                                       {"allows_multiple", isMultiple},
                                                       {"maximum_file_count", isMultiple ? 32 : 1}})));
    EXPECT_EQ(*params.findString("message"), made.message);
    object->erase("_meta");
    object->erase("message");
    EXPECT_EQ(params, expected);
  }
}

class FileResolutionAnswerTest : public ::testing::Test {
 protected:
  upload_testing::UploadFolder folder_;
  BrowserProgramFileResolutionRequest request_ = upload_testing::resolutionRequest(false);
};

TEST_F(FileResolutionAnswerTest, AnswersThatAreNotAValidTokenOrAPlainRefusalAreInvalid) {
  struct Case {
    const char* result;
    const char* evidence;
  };
  for (const auto& [result, evidence] : {
           Case{R"([])", "elicitation-result-invalid"},
           Case{R"({})", "elicitation-result-invalid"},
           Case{R"({"action":1})", "elicitation-result-invalid"},
           Case{R"({"content":null})", "elicitation-result-invalid"},
           Case{R"({"action":"maybe"})", "elicitation-action-invalid"},
           Case{R"({"action":"Accept"})", "elicitation-action-invalid"},
           Case{R"({"action":"cancel","content":{}})", "elicitation-nonaccept-content-present"},
           Case{R"({"action":"decline","content":false})", "elicitation-nonaccept-content-present"},
           Case{R"({"action":"accept"})", "file-authorization-token-invalid"},
           Case{R"({"action":"accept","content":null})", "file-authorization-token-invalid"},
           Case{R"({"action":"accept","content":{}})", "file-authorization-token-invalid"},
           Case{R"({"action":"accept","content":{"authorizationToken":7}})", "file-authorization-token-invalid"},
           Case{R"({"action":"accept","content":{"authorizationToken":"/home/user/secret.txt"}})",
                "file-authorization-token-invalid"},
           Case{R"({"action":"accept","content":{"authorizationToken":"5C8B1E7F-2D5C-4B7E-9A6F-0F8E4A523C1D"}})",
                "file-authorization-token-invalid"},
           Case{R"({"action":"accept","content":{"authorizationToken":"5c8b1e7f-2d5c-4b7e-9a6f-0f8e4a523c1d","path":"/x"}})",
                "file-authorization-token-invalid"},
       }) {
    SCOPED_TRACE(result);
    const auto outcome = request_.decodeElicitationResult(parsedJson(result), folder_.authorizations());
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), BrowserProgramFailure::fileResolutionResponseInvalid(evidence));
  }
}

TEST_F(FileResolutionAnswerTest, RefusalsWithoutContentOrWithNullContentAreDeclinedOrCancelled) {
  using Outcome = BrowserProgramFileResolutionOutcome;
  struct Case {
    const char* result;
    Outcome outcome;
  };
  for (const auto& [result, outcome] : {
           Case{R"({"action":"decline"})", Outcome{Outcome::Declined{}}},
           Case{R"({"action":"decline","content":null,"_meta":{"x":1}})", Outcome{Outcome::Declined{}}},
           Case{R"({"action":"cancel"})", Outcome{Outcome::Cancelled{}}},
           Case{R"({"action":"cancel","content":null})", Outcome{Outcome::Cancelled{}}},
       }) {
    SCOPED_TRACE(result);
    EXPECT_EQ(request_.decodeElicitationResult(parsedJson(result), folder_.authorizations()), outcome);
  }
}

TEST_F(FileResolutionAnswerTest, AcceptedTokenIsTurnedIntoTheFilesOfItsRecord) {
  const std::string token = "5c8b1e7f-2d5c-4b7e-9a6f-0f8e4a523c1d";
  const auto file = folder_.file("report.pdf", "12345");
  folder_.writeRecord(token, upload_testing::recordText(upload_testing::recordFor(request_, token, {file})));
  const auto answer = parsedJson(R"({"action":"accept","content":{"authorizationToken":")" + token + "\"}}");

  const auto outcome = request_.decodeElicitationResult(answer, folder_.authorizations());
  const auto again = request_.decodeElicitationResult(answer, folder_.authorizations());

  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  const auto* accepted = std::get_if<BrowserProgramFileResolutionOutcome::Accepted>(&outcome->value);
  ASSERT_NE(accepted, nullptr);
  ASSERT_EQ(accepted->files.size(), 1u);
  EXPECT_EQ(accepted->files[0].path, file);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), uploadFailure(BrowserFileUploadFailureKind::fileAuthorizationInvalid,
                                         "authorization-record-unavailable-" + std::to_string(ENOENT)));
}

}  // namespace browser_program_file_resolution_request_test
}  // namespace browser_provider
