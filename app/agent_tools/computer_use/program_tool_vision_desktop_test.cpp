// The desktop program tool's image descriptions on a display of the test's own: the captured window sent
// to the vision route of the model service's stand-in through the account's exchange, and the typed
// failures without a credential or a route.
#include <fstream>
#include <iterator>

#include "app/account/model_service_exchange/testing/fixed_access_token_provider.hpp"
#include "app/agent_tools/computer_use/model_service_vision_route_exchange.hpp"
#include "app/computer_use/program_native/testing/program_tool_desktop_fixture.hpp"
#include "app/computer_use/vision/macos_computer_view_image_executor.hpp"
#include "foundation/text/base64.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace wayfern {
namespace {

// The same desktop with the vision route of the model service's stand-in on the loopback interface.
class ProgramToolVisionOnTheDesktopTest : public ProgramToolOnTheDesktopTest {
 protected:
  ProgramToolVisionOnTheDesktopTest() {
    auto session = visionRouteSessionConfiguration();
    session.certificateAuthorityFile = stand_ins::testCaCertificate();
    vision_ = ComputerProgramVisionOptions{
        "https://127.0.0.1:" + std::to_string(service_.port()),
        std::make_shared<ModelServiceVisionRouteExchange>(
            std::make_shared<CorvaneURLSession>(session), tokens_,
            MacOSCorvaneModelServiceRequestAuthorizer(CorvaneModelServiceAuthentication::jwt("corvane-talvo")))};
  }

  // A program describing window `windowID`, with the served vision route.
  std::vector<std::string> describeProgram(std::uint32_t windowID) {
    return program("const w = computer.getWindow(" + std::to_string(windowID) + ");\n"
                   "let described;\n"
                   "try { described = await w.describe('What does the window show?'); }\n"
                   "catch (error) { described = { thrown: String(error.message || error) }; }\n"
                   "emit('described ' + JSON.stringify(described));\n",
                   ComputerVisionServiceSelection{std::string(MacOSComputerViewImageExecutor::kServedVisionRoute)});
  }

  stand_ins::MakerModelServiceStandIn service_;
  std::shared_ptr<testing::FixedAccessTokenProvider> tokens_ =
      std::make_shared<testing::FixedAccessTokenProvider>(CorvaneAccessToken{"access-7", CorvaneCredentialEpoch{1}});
};

TEST_F(ProgramToolVisionOnTheDesktopTest, DescribesTheTargetWindowThroughTheModelService) {
  const auto opened = target_->command("open-lines lines Quarterly report|Budget overview");
  ASSERT_TRUE(opened) << opened.error();
  const auto windowID = static_cast<std::uint32_t>(std::stoul(opened->substr(opened->rfind(' ') + 1)));
  service_.script(stand_ins::visionRouteAnswer(
      "[" + stand_ins::visionRouteMessageItem("A report window listing a budget overview.") + "]",
      R"({"input_tokens": 900, "output_tokens": 12, "total_tokens": 912})"));
  const auto answer = describeProgram(windowID);
  RecordProperty("answer", joined(answer));
  const auto described = emitted(answer, "described");
  ASSERT_NE(described.findString("description"), nullptr) << joined(answer);
  EXPECT_EQ(*described.findString("description"), "A report window listing a budget overview.");
  EXPECT_EQ(*described.findString("model"), "nlm-6-luna");
  const auto* paths = described.find("imagePaths");
  ASSERT_TRUE(paths != nullptr && paths->ifArray() != nullptr && paths->ifArray()->size() == 1) << joined(answer);
  const std::filesystem::path image(*paths->ifArray()->front().ifString());
  EXPECT_EQ(image.parent_path().parent_path(), artifactRoot_ / "Captures");

  // One request, signed with the account's token, carrying the captured window's image as written.
  const auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].target, "/llm/v1/responses");
  EXPECT_EQ(requests[0].header("X-JWT-TOKEN"), "Bearer access-7");
  EXPECT_EQ(requests[0].header("X-Service-Name"), "corvane-talvo");
  std::ifstream stream(image, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty()) << image;
  EXPECT_NE(requests[0].body.find("data:image/png;base64," + foundation::base64Encode(bytes)), std::string::npos)
      << "the request does not carry the captured image";
  const auto body = foundation::readJson(requests[0].body);
  ASSERT_TRUE(body);
  EXPECT_EQ(*body->findString("model"), "nlm-6-luna");
}

TEST_F(ProgramToolVisionOnTheDesktopTest, ADescribeFailsTypedWithoutACredentialOrAVisionRoute) {
  const auto window = std::to_string(windowID_);
  tokens_->replaceToken(std::nullopt);
  const auto signedOut = describeProgram(windowID_);
  RecordProperty("signed out", joined(signedOut));
  EXPECT_TRUE(anyContains(signedOut, "described {\"thrown\":\"visionCredentialUnavailable\"}")) << joined(signedOut);
  const auto withoutRoute = program("const w = computer.getWindow(" + window + ");\n"
                                    "try { emit('described ' + JSON.stringify(await w.describe('What is shown?'))); }\n"
                                    "catch (error) { emit('failed ' + String(error.message || error)); }\n");
  EXPECT_TRUE(anyContains(withoutRoute, "visionServiceUnavailable")) << joined(withoutRoute);
  EXPECT_TRUE(service_.requests().empty()) << "a request went out";
}

}  // namespace
}  // namespace wayfern
