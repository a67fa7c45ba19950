#include "app/agent_tools/image_generation/tool/executor/macos_image_generation_executor.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <fstream>
#include <sstream>
#include <thread>

#include "app/agent_tools/image_generation/testing/referenced_file_identity.hpp"
#include "app/agent_tools/image_generation/png_stream/testing/test_png_files.hpp"
#include "app/account/model_service_exchange/testing/fixed_access_token_provider.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/image_codec/image_file_encoding.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/image_answers.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using stand_ins::ImageAnswerShape;
using stand_ins::imageGenerationAnswer;

std::string pngImage(std::uint32_t width, std::uint32_t height) {
  const auto bytes = encodePngFile(testing::patternedImage(width, height, CapturedImagePixelLayout::rgba)).value();
  return {bytes.begin(), bytes.end()};
}

std::string jpegImage(std::uint32_t width, std::uint32_t height) {
  const auto bytes = encodeJpegFile(testing::patternedImage(width, height, CapturedImagePixelLayout::rgba)).value();
  return {bytes.begin(), bytes.end()};
}

std::string fileText(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// What a failed ending tells the model, for the messages of failed expectations.
std::string failureText(const ImageGenerationExecution& ending) {
  return ending ? "no failure" : foundation::writeJson(ending.error().modelFacingResponse()).value();
}

ImageGenerationRequest requestFor(std::string prompt, std::vector<std::string> paths = {}) {
  return {std::string(ImageGenerationRequest::kSelectionID), std::move(prompt), std::move(paths)};
}

// The executor over the real transport and pool against the model-service stand-in over HTTPS, with the
// runtime home, the temporary root and the service's answers of the test.
class MacOSImageGenerationExecutorTest : public ::testing::Test {
 protected:
  MacOSImageGenerationExecutorTest() {
    std::filesystem::create_directories(temporaryRoot());
    io_thread_ = std::thread([this] { io_.run(); });
  }
  ~MacOSImageGenerationExecutorTest() override {
    work_.reset();
    io_thread_.join();
  }

  std::filesystem::path home() const { return directory_.path() / "home"; }
  std::filesystem::path temporaryRoot() const { return directory_.path() / "tmp"; }
  std::string baseURL() const { return "https://127.0.0.1:" + std::to_string(service_.port()); }

  std::shared_ptr<MacOSImageGenerationExecutor> executorFor(
      CorvaneModelServiceAuthentication authentication = CorvaneModelServiceAuthentication::jwt("talvo")) {
    return std::make_shared<MacOSImageGenerationExecutor>(
        io_.get_executor(),
        MacOSImageGenerationExecutorConfiguration::forModelService(baseURL(), tokens_, std::move(authentication), home(),
                                                                   temporaryRoot(), stand_ins::testCaCertificate()),
        clock_, blocking_);
  }

  ImageGenerationExecution generate(ImageGenerationRequest request,
                                    std::vector<ImageGenerationReferencedFileAuthorization> authorizations = {}) {
    auto ending = start(std::move(request), std::move(authorizations));
    EXPECT_EQ(ending.wait_for(60s), std::future_status::ready);
    return ending.get();
  }

  std::future<ImageGenerationExecution> start(ImageGenerationRequest request,
                                              std::vector<ImageGenerationReferencedFileAuthorization> authorizations = {}) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(),
                                                  executor_->generate(std::move(request), std::move(authorizations)),
                                                  cancellation_.slot());
  }

  void cancel() {
    boost::asio::post(io_, [this] { cancellation_.emit(boost::asio::cancellation_type::terminal); });
  }

  std::vector<ImageGenerationReferencedFileAuthorization> authorize(const std::vector<std::string>& paths) {
    std::vector<ImageGenerationReferencedFileAuthorization> authorizations;
    for (const auto& path : paths) authorizations.push_back(testing::referencedFileIdentity(path));
    return authorizations;
  }

  std::string referenceFile(std::string_view name, const std::string& bytes) {
    const auto path = directory_.path() / "pictures" / name;
    foundation::testing::writeTestFile(path, bytes);
    return path.string();
  }

  // Every request leaves its temporary directory behind it gone.
  void expectNoRequestDirectoryLeft() {
    EXPECT_TRUE(std::filesystem::is_empty(temporaryRoot())) << "a request's temporary directory was left";
  }

  foundation::testing::TemporaryDirectory directory_;
  stand_ins::MakerModelServiceStandIn service_;
  std::shared_ptr<testing::FixedAccessTokenProvider> tokens_ =
      std::make_shared<testing::FixedAccessTokenProvider>(CorvaneAccessToken{"access-1", CorvaneCredentialEpoch{4}});
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_{2};
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_{io_.get_executor()};
  std::thread io_thread_;
  boost::asio::cancellation_signal cancellation_;
  std::shared_ptr<MacOSImageGenerationExecutor> executor_ = executorFor();
};

TEST_F(MacOSImageGenerationExecutorTest, AGenerationSendsTheFourMembersWithTheTokenAndSavesThePng) {
  struct Case {
    CorvaneModelServiceAuthentication authentication;
    std::string token;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  const std::vector<Case> cases = {
      {CorvaneModelServiceAuthentication::jwt("talvo"), "Bearer secret-1",
       {{"X-JWT-TOKEN", "Bearer secret-1"}, {"X-Service-Name", "talvo"}}},
      {CorvaneModelServiceAuthentication::legacyHeaders(), "Bearer secret-2", {{"x-api-key", "Bearer secret-2"}}},
  };
  const auto png = pngImage(16, 12);
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const auto& c = cases[index];
    executor_ = executorFor(c.authentication);
    tokens_->replaceToken(CorvaneAccessToken{c.token, CorvaneCredentialEpoch{4}});
    service_.script(imageGenerationAnswer(png));
    const auto ending = generate(requestFor("Draw a blue bird"));
    ASSERT_TRUE(ending) << failureText(ending);
    const auto& result = std::get<ImageGenerationResult>(ending->value);
    EXPECT_EQ(result.model, "dovuve/nlm-image-2");
    EXPECT_EQ(result.mimeType, "image/png");
    EXPECT_TRUE(result.referenceProcessing.empty());
    const std::filesystem::path saved(result.fileURL);
    EXPECT_EQ(saved.parent_path(), home() / "generated_images");
    EXPECT_TRUE(saved.filename().string().starts_with("imagegen-")) << saved;
    EXPECT_EQ(saved.extension(), ".png");
    EXPECT_EQ(fileText(saved), png);
    struct stat status {};
    ASSERT_EQ(::stat(saved.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const auto request = service_.requests().at(index);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/v1/images/generations");
    EXPECT_EQ(foundation::readJson(request.body).value(),
              foundation::readJson(R"({"model": "dovuve/nlm-image-2", "prompt": "Draw a blue bird", "size": "1024x1024", "n": 1})")
                  .value());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    for (const auto& [name, value] : c.headers) EXPECT_EQ(request.header(name), value) << name;
    expectNoRequestDirectoryLeft();
  }
  // Two generations never share a file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home() / "generated_images"), {}), 2);
}

TEST_F(MacOSImageGenerationExecutorTest, AnEditSendsOnlyTheImagePartsInOrderAndThenThePrompt) {
  const auto png = pngImage(20, 10);
  const auto jpeg = jpegImage(8, 6);
  const auto first = referenceFile("first.png", png);
  const auto second = referenceFile("second.jpeg", jpeg);
  service_.script(imageGenerationAnswer(pngImage(4, 4)));
  const auto ending = generate(requestFor("Translate the labels", {first, second}), authorize({first, second}));
  ASSERT_TRUE(ending) << failureText(ending);
  const auto& result = std::get<ImageGenerationResult>(ending->value);
  ASSERT_EQ(result.referenceProcessing.size(), 2u);
  EXPECT_EQ(*result.referenceProcessing[0].findString("path"), first);
  EXPECT_EQ(*result.referenceProcessing[1].findString("uploadedMimeType"), "image/jpeg");

  const auto request = service_.requests().at(0);
  EXPECT_EQ(request.target, "/api/v1/images/edits");
  EXPECT_TRUE(request.header("Content-Type")->starts_with("multipart/form-data; boundary=corvane-talvo-"));
  const auto parts = stand_ins::formParts(request);
  ASSERT_TRUE(parts) << request.body.substr(0, 400);
  ASSERT_EQ(parts->size(), 3u);
  EXPECT_EQ((*parts)[0].name, "image[]");
  EXPECT_EQ((*parts)[0].filename, "reference-1.png");
  EXPECT_EQ((*parts)[0].contentType, "image/png");
  EXPECT_EQ((*parts)[0].bytes, png);
  EXPECT_EQ((*parts)[1].filename, "reference-2.jpg");
  EXPECT_EQ((*parts)[1].contentType, "image/jpeg");
  EXPECT_EQ((*parts)[1].bytes, jpeg);
  EXPECT_EQ((*parts)[2].name, "prompt");
  EXPECT_EQ((*parts)[2].filename, std::nullopt);
  EXPECT_EQ((*parts)[2].bytes, "Translate the labels");
  expectNoRequestDirectoryLeft();
}

TEST_F(MacOSImageGenerationExecutorTest, ALargePngIsUploadedAsItsLosslesslyShrunkCopy) {
  const auto big = directory_.path() / "pictures" / "big.png";
  std::filesystem::create_directories(big.parent_path());
  ASSERT_TRUE(testing::writeTestPNG(big, {.width = 2500, .height = 2500, .compressionLevel = 1, .noiseMask = 7}));
  const auto originalBytes = static_cast<std::int64_t>(std::filesystem::file_size(big));
  ASSERT_GT(originalBytes, 8'388'608) << "the reference must be large enough to be shrunk";
  service_.script(imageGenerationAnswer(pngImage(4, 4)));
  const auto ending = generate(requestFor("Sharpen it", {big.string()}), authorize({big.string()}));
  ASSERT_TRUE(ending) << failureText(ending);
  const auto& entry = std::get<ImageGenerationResult>(ending->value).referenceProcessing.at(0);
  EXPECT_EQ(*entry.find("compressed"), foundation::Json(true));
  EXPECT_EQ(*entry.findString("processing"), "losslessOptimized");
  EXPECT_EQ(*entry.find("originalBytes"), foundation::Json(originalBytes));
  const auto uploadedBytes = *entry.find("uploadedBytes")->ifInteger();
  EXPECT_LT(uploadedBytes, originalBytes);

  const auto parts = stand_ins::formParts(service_.requests().at(0));
  ASSERT_TRUE(parts);
  const auto& upload = parts->front().bytes;
  EXPECT_EQ(static_cast<std::int64_t>(upload.size()), uploadedBytes);
  const auto uploaded = directory_.path() / "uploaded.png";
  foundation::testing::writeTestFile(uploaded, upload);
  const auto original = testing::decodeTestPNG(big);
  const auto shrunk = testing::decodeTestPNG(uploaded);
  ASSERT_TRUE(original && shrunk);
  EXPECT_TRUE(*original == *shrunk) << "the upload lost pixels";
  expectNoRequestDirectoryLeft();
}

TEST_F(MacOSImageGenerationExecutorTest, ACompleteAnswerWithoutAUsableImageIsKeptAndTheModelToldWhere) {
  const auto png = pngImage(4, 4);
  struct Case {
    std::string name;
    stand_ins::StandInResponse answer;
    std::string interpretation;
  };
  auto badBase64 = imageGenerationAnswer(png);
  badBase64.body = R"({"created": 1, "size": "1024x1024", "output_format": "png", "data": [{"b64_json": "iVBO R"}]})";
  const std::vector<Case> cases = {
      {"jpeg output", imageGenerationAnswer(jpegImage(4, 4), {.outputFormat = "jpeg"}),
       "localExpectedPNGNotDecoded"},
      {"two items", imageGenerationAnswer(png, {.items = 2}), "localExpectedPNGNotDecoded"},
      {"not base64", badBase64, "localExpectedPNGNotDecoded"},
      {"not a png", imageGenerationAnswer("not an image at all"), "localExpectedPNGNotDecoded"},
      {"no size", imageGenerationAnswer(png, {.size = ""}), "localExpectedPNGNotDecoded"},
      {"no created", imageGenerationAnswer(png, {.withCreated = false}), "localResponseSchemaMismatch"},
      {"above the parsing budget", stand_ins::jsonAnswer(200, std::string(16'777'217, ' ') + "{}"),
       "responseExceedsLocalParsingBudget"},
  };
  for (const auto& c : cases) {
    service_.script(c.answer);
    const auto ending = generate(requestFor("a bird"));
    ASSERT_TRUE(ending) << c.name;
    const auto* kept = std::get_if<ImageGenerationResponseEvidence>(&ending->value);
    ASSERT_NE(kept, nullptr) << c.name;
    const auto& evidence = kept->jsonValue;
    EXPECT_EQ(*evidence.findString("status"), "responseAvailable") << c.name;
    EXPECT_EQ(*evidence.findString("localInterpretation"), c.interpretation) << c.name;
    EXPECT_EQ(*evidence.find("httpStatus"), foundation::Json(200)) << c.name;
    EXPECT_EQ(*evidence.find("responseRetained"), foundation::Json(true)) << c.name;
    EXPECT_EQ(*evidence.find("imageDecodedByApp"), foundation::Json(false)) << c.name;
    EXPECT_EQ(*evidence.findString("contentType"), "application/json") << c.name;
    const std::filesystem::path copy(*evidence.findString("responseFilePath"));
    EXPECT_EQ(copy.parent_path().parent_path(), home() / "image_response_evidence") << c.name;
    EXPECT_EQ(fileText(copy), c.answer.body) << c.name;
    EXPECT_EQ(*evidence.find("responseByteCount"), foundation::Json(static_cast<std::int64_t>(c.answer.body.size())));
    expectNoRequestDirectoryLeft();
  }
  EXPECT_FALSE(std::filesystem::exists(home() / "generated_images")) << "no image was saved";
}

TEST_F(MacOSImageGenerationExecutorTest, AnEvidenceDirectoryOthersCouldReachIsNotUsed) {
  const auto evidence = home() / "image_response_evidence";
  const auto elsewhere = directory_.path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directories(home());
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string retentionError;
  };
  const std::vector<Case> cases = {
      {"a link", [&] { std::filesystem::create_directory_symlink(elsewhere, evidence); }, "Permission denied"},
      {"group-readable", [&] {
         std::filesystem::remove(evidence);
         std::filesystem::create_directory(evidence);
         std::filesystem::permissions(evidence, std::filesystem::perms(0750));
       }, "Permission denied"},
      {"a file in its place", [&] {
         std::filesystem::remove(evidence);
         foundation::testing::writeTestFile(evidence, "not a folder");
       }, "Not a directory"},
  };
  for (const auto& c : cases) {
    c.arrange();
    service_.script(imageGenerationAnswer("not an image"));
    const auto ending = generate(requestFor("a bird"));
    ASSERT_FALSE(ending) << c.name;
    const auto answer = ending.error().modelFacingResponse();
    EXPECT_EQ(*answer.findString("status"), "responseRetentionFailed") << c.name;
    EXPECT_EQ(*answer.findString("error"), "responseRetentionFailed") << c.name;
    EXPECT_EQ(*answer.find("responseRetained"), foundation::Json(false)) << c.name;
    EXPECT_EQ(*answer.findString("retentionError"), c.retentionError) << c.name;
    EXPECT_EQ(answer.find("responseFilePath"), nullptr) << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << c.name;
    expectNoRequestDirectoryLeft();
  }
}

TEST_F(MacOSImageGenerationExecutorTest, AnImageThatCannotBeSavedIsReportedAsReceived) {
  std::filesystem::create_directories(home());
  foundation::testing::writeTestFile(home() / "generated_images", "a file where the folder belongs");
  service_.script(imageGenerationAnswer(pngImage(4, 4)));
  const auto ending = generate(requestFor("a bird"));
  ASSERT_FALSE(ending);
  const auto answer = ending.error().modelFacingResponse();
  EXPECT_EQ(*answer.findString("error"), "landingFailed");
  EXPECT_EQ(*answer.find("serviceSucceeded"), foundation::Json(true));
  EXPECT_FALSE(answer.findString("reason")->empty());
  expectNoRequestDirectoryLeft();
}

TEST_F(MacOSImageGenerationExecutorTest, RefusalsAreReportedAndACredentialRejectionReachesTheTokenProvider) {
  struct Case {
    std::string name;
    stand_ins::StandInResponse answer;
    std::int64_t status;
    bool resultUnknown;
  };
  const std::vector<Case> cases = {
      {"credential rejected", stand_ins::jsonAnswer(401, R"({"code": 1002, "msg": "token expired"})"), 401, true},
      {"quota inside a 2xx",
       stand_ins::jsonAnswer(200, R"({"error": {"code": "403", "message": "NO_QUOTA_REMAINING", "type": "server_error"}})"),
       200, true},
      {"service failure", stand_ins::jsonAnswer(500, R"({"error": "boom"})"), 500, true},
      {"bad request", stand_ins::jsonAnswer(400, R"({"error": {"message": "bad"}})"), 400, false},
      {"redirect", stand_ins::redirectAnswer(302, "https://elsewhere.example/"), 302, false},
  };
  for (const auto& c : cases) {
    service_.script(c.answer);
    const auto ending = generate(requestFor("a bird"));
    ASSERT_FALSE(ending) << c.name;
    EXPECT_EQ(ending.error().kind(), ImageGenerationFailure::Case::rejected) << c.name;
    const auto answer = ending.error().modelFacingResponse();
    EXPECT_EQ(*answer.find("statusCode"), foundation::Json(c.status)) << c.name;
    EXPECT_EQ(answer.find("resultUnknown") != nullptr, c.resultUnknown) << c.name;
    expectNoRequestDirectoryLeft();
  }
  EXPECT_EQ(service_.requests().size(), cases.size()) << "a redirect was followed";
  const auto rejections = tokens_->rejections();
  ASSERT_EQ(rejections.size(), 1u);
  EXPECT_EQ(rejections[0].first, (CorvaneCredentialEpoch{4}));
  EXPECT_EQ(rejections[0].second.reason, CorvaneCredentialInvalidationReason::tokenExpired);
}

TEST_F(MacOSImageGenerationExecutorTest, NothingIsSentForAMismatchedRequestOrWithoutACredential) {
  const auto image = referenceFile("a.png", pngImage(4, 4));
  auto otherRoute = requestFor("x");
  otherRoute.selectionID = "corvane-images-v1:other:1";
  EXPECT_EQ(generate(otherRoute).error().kind(), ImageGenerationFailure::Case::invalidRequest);
  EXPECT_EQ(generate(requestFor("x", {image})).error().kind(), ImageGenerationFailure::Case::invalidRequest);
  EXPECT_EQ(generate(requestFor("x"), authorize({image})).error().kind(), ImageGenerationFailure::Case::invalidRequest);
  tokens_->replaceToken(std::nullopt);
  EXPECT_EQ(generate(requestFor("x")).error().kind(), ImageGenerationFailure::Case::credentialUnavailable);
  // A reference replaced after it was authorised is not uploaded.
  tokens_->replaceToken(CorvaneAccessToken{"t", CorvaneCredentialEpoch{4}});
  const auto authorizations = authorize({image});
  std::filesystem::remove(image);
  foundation::testing::writeTestFile(image, pngImage(5, 5));
  EXPECT_EQ(generate(requestFor("x", {image}), authorizations).error().kind(),
            ImageGenerationFailure::Case::referencedImageIdentityChanged);
  EXPECT_TRUE(service_.requests().empty());
  expectNoRequestDirectoryLeft();
}

TEST_F(MacOSImageGenerationExecutorTest, ACancelledRequestSaysWhetherItMayHaveReachedTheService) {
  // Cancelled while the token is being refreshed, before anything is sent.
  tokens_->delayHandOuts(300ms);
  auto preparing = start(requestFor("x"));
  std::this_thread::sleep_for(100ms);
  cancel();
  ASSERT_EQ(preparing.wait_for(30s), std::future_status::ready);
  const auto early = preparing.get();
  ASSERT_TRUE(early);
  EXPECT_EQ(std::get<ImageGenerationCancellation>(early->value), ImageGenerationCancellation{false});
  EXPECT_TRUE(service_.requests().empty());

  // Cancelled while the service holds the answer back.
  tokens_->delayHandOuts(0ms);
  service_.script(stand_ins::StandInResponse{.stall = true});
  auto sending = start(requestFor("x"));
  (void)foundation::testing::eventually([&] { return !service_.requests().empty(); });
  ASSERT_EQ(service_.requests().size(), 1u);
  cancel();
  ASSERT_EQ(sending.wait_for(30s), std::future_status::ready);
  const auto late = sending.get();
  ASSERT_TRUE(late);
  EXPECT_EQ(std::get<ImageGenerationCancellation>(late->value), ImageGenerationCancellation{true});
  expectNoRequestDirectoryLeft();
}

}  // namespace
}  // namespace wayfern
