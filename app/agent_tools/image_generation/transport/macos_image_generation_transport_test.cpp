// Every way one image transfer ends, against the model service stand-in and a misbehaving upload
// peer over real HTTPS, with real capture files.
#include "app/agent_tools/image_generation/transport/macos_image_generation_transport.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fcntl.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <functional>
#include <future>
#include <thread>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/image_upload_peer.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"
#include "stand_ins/proxy_server/proxy_server_stand_in.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using TransferOutcome = std::expected<ImageGenerationTransportResponse, ImageGenerationFailure>;

constexpr auto kTransferTestDeadline = 30s;

platform::http::HttpClientProfile testProfile() {
  platform::http::HttpClientProfile profile;
  profile.protocols = "https";
  profile.trust.certificateAuthorityFile = stand_ins::testCaCertificate();
  profile.totalTimeout = 25s;
  return profile;
}

std::string imageURL(std::uint16_t port) { return "https://127.0.0.1:" + std::to_string(port) + "/api/v1/images/edits"; }

foundation::UniqueDescriptor openCaptureFile(const std::filesystem::path& file) {
  return foundation::UniqueDescriptor(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
}

std::filesystem::path bodyFileOf(const std::filesystem::path& directory, std::size_t bytes) {
  const auto file = directory / "request.multipart";
  std::string content(bytes, '\0');
  for (std::size_t index = 0; index < bytes; ++index) content[index] = static_cast<char>('a' + index % 26);
  foundation::testing::writeTestFile(file, content);
  return file;
}

// One transport, its HTTP client thread, a virtual clock and the io_context the send runs on, on a
// thread of its own so that the test thread can cancel meanwhile.
class TransferRig {
 public:
  explicit TransferRig(std::optional<std::filesystem::path> captureFile = std::nullopt,
                       std::int64_t maximumResponseBytes = kImageGenerationResponseMemoryBytes)
      : transport_(http_.multi(), clock_, maximumResponseBytes,
                   captureFile ? std::optional(openCaptureFile(*captureFile)) : std::nullopt) {}
  ~TransferRig() {
    work_.reset();
    if (runner_.joinable()) runner_.join();
  }
  TransferRig(const TransferRig&) = delete;
  TransferRig& operator=(const TransferRig&) = delete;

  void start(platform::http::HttpTransferRequest request, std::optional<std::filesystem::path> bodyFile = std::nullopt,
             platform::http::HttpClientProfile profile = testProfile()) {
    outcome_ = foundation::testing::futureOfAwaitable(
        io_.get_executor(), transport_.send(std::move(request), std::move(bodyFile), std::move(profile)),
        signal_.slot());
    runner_ = std::thread([this] { io_.run(); });
  }

  TransferOutcome outcome() {
    if (outcome_.wait_for(kTransferTestDeadline) != std::future_status::ready) throw std::runtime_error("no end");
    return outcome_.get();
  }

  void cancelAwaitingCoroutine() {
    boost::asio::post(io_, [this] { signal_.emit(boost::asio::cancellation_type::terminal); });
  }

  MacOSImageGenerationTransport& transport() { return transport_; }
  foundation::VirtualClock& clock() { return clock_; }

 private:
  platform::http::HttpTransferThread http_;
  foundation::VirtualClock clock_;
  MacOSImageGenerationTransport transport_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  boost::asio::cancellation_signal signal_;
  std::future<TransferOutcome> outcome_;
  std::thread runner_;
};

bool waitFor(const std::function<bool()>& condition) {
  for (const auto until = std::chrono::steady_clock::now() + kTransferTestDeadline; !condition();) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The model-facing object of a transport failure, which holds its evidence members.
foundation::JsonObject transportEvidenceOf(const TransferOutcome& outcome) {
  if (outcome || outcome.error().kind() != ImageGenerationFailure::Case::transport) return {};
  return *outcome.error().modelFacingResponse().ifObject();
}

std::int64_t integerMember(const foundation::JsonObject& object, std::string_view name) {
  const auto* member = findMember(object, name);
  return member != nullptr && member->ifInteger() != nullptr ? *member->ifInteger() : -424242;
}

std::string stringMember(const foundation::JsonObject& object, std::string_view name) {
  const auto* text = findString(object, name);
  return text != nullptr ? *text : "<absent>";
}

TEST(ImageGenerationTransport, ReturnsTheAnswerAndCapturesEveryByte) {
  foundation::testing::TemporaryDirectory directory;
  stand_ins::MakerModelServiceStandIn service;
  service.script(stand_ins::jsonAnswer(200, R"({"created":1,"data":[]})"));
  TransferRig rig(directory.path() / "response.body");
  const auto body = bodyFileOf(directory.path(), 300'000);
  rig.start({.method = "POST", .url = imageURL(service.port()), .headerLines = {"Content-Type: multipart/form-data"}},
            body);
  const TransferOutcome outcome = rig.outcome();
  ASSERT_TRUE(outcome) << outcome.error().code();
  EXPECT_EQ(outcome->status, 200);
  EXPECT_EQ(outcome->body, R"({"created":1,"data":[]})");
  EXPECT_FALSE(outcome->bodyOnlyInCaptureFile);
  EXPECT_EQ(foundation::testing::readTestFile(directory.path() / "response.body"), outcome->body);
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/v1/images/edits");
  EXPECT_EQ(requests[0].body, foundation::testing::readTestFile(body));
  EXPECT_EQ(requests[0].header("Content-Length"), "300000");
}

struct AnswerCase {
  std::string name;
  stand_ins::StandInResponse answer;
  bool withCaptureFile;
  std::function<void(const TransferOutcome&, const std::string& captured)> check;
};

class ImageGenerationTransportAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ImageGenerationTransportAnswers, EndAsTheAnswerSays) {
  foundation::testing::TemporaryDirectory directory;
  stand_ins::MakerModelServiceStandIn service;
  service.script(GetParam().answer);
  const auto capture = directory.path() / "response.body";
  TransferRig rig(GetParam().withCaptureFile ? std::optional(capture) : std::nullopt);
  rig.start({.method = "POST", .url = imageURL(service.port()), .body = R"({"prompt":"a bird"})"});
  const TransferOutcome outcome = rig.outcome();
  GetParam().check(outcome, foundation::testing::readTestFile(capture));
  EXPECT_EQ(service.requests().size(), 1u);
}

const std::string kBoundBody(static_cast<std::size_t>(kImageGenerationResponseMemoryBytes), 'x');
const std::string kOverBoundBody(static_cast<std::size_t>(kImageGenerationResponseMemoryBytes) + 1, 'y');

INSTANTIATE_TEST_SUITE_P(
    Endings, ImageGenerationTransportAnswers,
    ::testing::Values(
        AnswerCase{"RefusalIsAnAnswer", stand_ins::jsonAnswer(429, R"({"error":"busy"})"), true,
                   [](const TransferOutcome& outcome, const std::string&) {
                     ASSERT_TRUE(outcome);
                     EXPECT_EQ(outcome->status, 429);
                     EXPECT_EQ(outcome->body, R"({"error":"busy"})");
                   }},
        AnswerCase{"RedirectIsTheAnswerWithItsBody",
                   stand_ins::StandInResponse{.status = 302, .headers = {{"Location", "/api/v1/images/generations"}},
                                              .body = "moved"},
                   true,
                   [](const TransferOutcome& outcome, const std::string& captured) {
                     ASSERT_TRUE(outcome);
                     EXPECT_EQ(outcome->status, 302);
                     EXPECT_EQ(outcome->body, "moved");
                     EXPECT_EQ(captured, "moved");
                   }},
        AnswerCase{"ExactlyTheBoundStaysInMemory", stand_ins::jsonAnswer(200, kBoundBody), false,
                   [](const TransferOutcome& outcome, const std::string&) {
                     ASSERT_TRUE(outcome);
                     EXPECT_TRUE(outcome->body == kBoundBody) << outcome->body.size() << " bytes kept";
                     EXPECT_FALSE(outcome->bodyOnlyInCaptureFile);
                   }},
        AnswerCase{"OneByteMoreWithoutAFileIsTooLarge", stand_ins::jsonAnswer(200, kOverBoundBody), false,
                   [](const TransferOutcome& outcome, const std::string&) {
                     ASSERT_FALSE(outcome);
                     EXPECT_EQ(outcome.error(), ImageGenerationFailure::responseTooLarge(16'777'216));
                   }},
        AnswerCase{"OneByteMoreWithAFileLivesOnlyInTheFile", stand_ins::jsonAnswer(200, kOverBoundBody), true,
                   [](const TransferOutcome& outcome, const std::string& captured) {
                     ASSERT_TRUE(outcome);
                     EXPECT_TRUE(outcome->body.empty());
                     EXPECT_TRUE(outcome->bodyOnlyInCaptureFile);
                     EXPECT_TRUE(captured == kOverBoundBody) << captured.size() << " bytes captured";
                   }},
        AnswerCase{"ConnectionLostMidDownload",
                   stand_ins::StandInResponse{.status = 200, .chunks = {{"first", 0ms}, {"second", 50ms}},
                                              .streamEnd = stand_ins::StandInStreamEnd::dropConnection},
                   true,
                   [](const TransferOutcome& outcome, const std::string& captured) {
                     ASSERT_FALSE(outcome);
                     EXPECT_EQ(outcome.error().kind(), ImageGenerationFailure::Case::transport);
                     const auto evidence = transportEvidenceOf(outcome);
                     EXPECT_EQ(stringMember(evidence, "stage"), "receivingResponse");
                     EXPECT_EQ(integerMember(evidence, "httpStatus"), 200);
                     EXPECT_EQ(integerMember(evidence, "bytesDeliveredToApp"), 11);
                     EXPECT_EQ(integerMember(evidence, "bytesSent"), 19);
                     EXPECT_EQ(integerMember(evidence, "bytesExpectedToSend"), 19);
                     EXPECT_EQ(stringMember(evidence, "errorDomain"), "URLLoading");
                     EXPECT_EQ(integerMember(evidence, "transportCode"), -1005);
                     EXPECT_EQ(captured, "firstsecond");
                   }}),
    [](const auto& tested) { return tested.param.name; });

TEST(ImageGenerationTransport, AStalledAnswerTimesOutWaitingForTheResponse) {
  stand_ins::MakerModelServiceStandIn service;
  service.script(stand_ins::StandInResponse{.stall = true});
  TransferRig rig;
  auto profile = testProfile();
  profile.idleTimeout = 1s;
  rig.start({.method = "POST", .url = imageURL(service.port()), .body = "{}"}, std::nullopt, profile);
  ASSERT_TRUE(waitFor([&] { return service.requests().size() == 1; }));
  rig.clock().advance(1500ms);
  const TransferOutcome outcome = rig.outcome();
  ASSERT_FALSE(outcome);
  const auto evidence = transportEvidenceOf(outcome);
  EXPECT_EQ(integerMember(evidence, "transportCode"), -1001);
  EXPECT_EQ(stringMember(evidence, "stage"), "waitingForResponse");
  EXPECT_EQ(integerMember(evidence, "elapsedMilliseconds"), 1500);
  EXPECT_EQ(findMember(evidence, "httpStatus"), nullptr);
  EXPECT_EQ(*findMember(evidence, "responseHeadersReceived"), foundation::Json(false));
  EXPECT_EQ(stringMember(evidence, "transportDescription"), "The request timed out.");
}

TEST(ImageGenerationTransport, ARefusedConnectionFailsBeforeAnyByte) {
  std::uint16_t closedPort = 0;
  {
    stand_ins::MakerModelServiceStandIn gone;
    closedPort = gone.port();
  }
  TransferRig rig;
  rig.start({.method = "POST", .url = imageURL(closedPort)});
  const TransferOutcome outcome = rig.outcome();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind(), ImageGenerationFailure::Case::transport);
  const auto evidence = transportEvidenceOf(outcome);
  EXPECT_EQ(stringMember(evidence, "stage"), "requestDispatched");
  EXPECT_EQ(findMember(evidence, "bytesExpectedToSend"), nullptr);
  const foundation::Json chain(foundation::JsonArray{foundation::JsonObject{{"domain", "libcurl"}, {"code", CURLE_COULDNT_CONNECT}},
                                            foundation::JsonObject{{"domain", "POSIX"}, {"code", ECONNREFUSED}}});
  ASSERT_NE(findMember(evidence, "underlyingErrors"), nullptr);
  EXPECT_EQ(*findMember(evidence, "underlyingErrors"), chain);
  EXPECT_EQ(integerMember(evidence, "transportCode"), -1004);
}

// Directly and through a tunnelling proxy, whose own answer to CONNECT is no answer of the service.
TEST(ImageGenerationTransport, AResetMidUploadReportsTheUploadStage) {
  for (const bool throughProxy : {false, true}) {
    SCOPED_TRACE(throughProxy ? "through a proxy" : "directly");
    foundation::testing::TemporaryDirectory directory;
    stand_ins::ImageUploadPeer peer(stand_ins::ImageUploadPeer::Behaviour::resetAfterBodyBytes, 1 << 20);
    stand_ins::ProxyStandIn proxy;
    auto profile = testProfile();
    if (throughProxy) profile.proxy = platform::http::HttpProxy::via("http://127.0.0.1:" + std::to_string(proxy.port()));
    TransferRig rig;
    // Far more than the loopback socket buffers hold, so the reset lands while the body still goes out.
    const auto body = bodyFileOf(directory.path(), 48 << 20);
    rig.start({.method = "POST", .url = imageURL(peer.port())}, body, profile);
    const TransferOutcome outcome = rig.outcome();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind(), ImageGenerationFailure::Case::transport);
    const auto evidence = transportEvidenceOf(outcome);
    EXPECT_EQ(stringMember(evidence, "stage"), "uploading");
    EXPECT_EQ(findMember(evidence, "httpStatus"), nullptr);
    EXPECT_EQ(*findMember(evidence, "responseHeadersReceived"), foundation::Json(false));
    EXPECT_EQ(integerMember(evidence, "transportCode"), -1005);
    EXPECT_EQ(integerMember(evidence, "bytesExpectedToSend"), 48 << 20);
    EXPECT_GE(integerMember(evidence, "bytesSent"), 1);
    EXPECT_LT(integerMember(evidence, "bytesSent"), 48 << 20);
    EXPECT_EQ(proxy.destinations().size(), throughProxy ? 1u : 0u);
  }
}

TEST(ImageGenerationTransport, ACaptureFileThatFailsWritesEndsTheTransfer) {
  stand_ins::MakerModelServiceStandIn service;
  service.script(stand_ins::jsonAnswer(200, R"({"data":[]})"));
  TransferRig rig(std::filesystem::path("/dev/full"));
  rig.start({.method = "POST", .url = imageURL(service.port()), .body = "{}"});
  const TransferOutcome outcome = rig.outcome();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), ImageGenerationFailure::responseCaptureFailed(ENOSPC));
}

TEST(ImageGenerationTransport, ATransferWithoutAnHTTPAnswerIsNotHTTP) {
  foundation::testing::TemporaryDirectory directory;
  foundation::testing::writeTestFile(directory.path() / "answer", "plain bytes");
  TransferRig rig;
  auto profile = testProfile();
  profile.protocols = "file";
  rig.start({.method = "GET", .url = "file://" + (directory.path() / "answer").string()}, std::nullopt, profile);
  const TransferOutcome outcome = rig.outcome();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), ImageGenerationFailure::plain(ImageGenerationFailure::Case::responseNotHTTP));
}

TEST(ImageGenerationTransport, CancelledBeforeSendingSendsNothing) {
  stand_ins::MakerModelServiceStandIn service;
  TransferRig rig;
  rig.transport().cancel();
  rig.transport().cancel();
  rig.start({.method = "POST", .url = imageURL(service.port()), .body = "{}"});
  EXPECT_EQ(rig.outcome().error(), ImageGenerationFailure::cancelled(false));
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(service.requests().empty());
}

TEST(ImageGenerationTransport, CancelledFromAnotherThreadDuringTheUpload) {
  foundation::testing::TemporaryDirectory directory;
  stand_ins::ImageUploadPeer peer(stand_ins::ImageUploadPeer::Behaviour::stopReading, 1 << 20);
  TransferRig rig;
  rig.start({.method = "POST", .url = imageURL(peer.port())}, bodyFileOf(directory.path(), 48 << 20));
  ASSERT_TRUE(waitFor([&] { return peer.bodyBytesRead() >= (1 << 20); }));
  std::thread([&] { rig.transport().cancel(); }).join();
  EXPECT_EQ(rig.outcome().error(), ImageGenerationFailure::cancelled(true));
}

TEST(ImageGenerationTransport, CancelledFromAnotherThreadDuringTheDownload) {
  foundation::testing::TemporaryDirectory directory;
  stand_ins::MakerModelServiceStandIn service;
  service.script(stand_ins::StandInResponse{.status = 200, .chunks = {{"partial answer", 0ms}},
                                            .streamEnd = stand_ins::StandInStreamEnd::stall});
  const auto capture = directory.path() / "response.body";
  TransferRig rig(capture);
  rig.start({.method = "POST", .url = imageURL(service.port()), .body = "{}"});
  ASSERT_TRUE(waitFor([&] { return foundation::testing::readTestFile(capture) == "partial answer"; }));
  std::thread([&] { rig.transport().cancel(); }).join();
  EXPECT_EQ(rig.outcome().error(), ImageGenerationFailure::cancelled(true));
  rig.transport().cancel();
}

TEST(ImageGenerationTransport, CancellingTheAwaitingCoroutineEndsAsCancelled) {
  stand_ins::MakerModelServiceStandIn service;
  service.script(stand_ins::StandInResponse{.stall = true});
  TransferRig rig;
  rig.start({.method = "POST", .url = imageURL(service.port()), .body = "{}"});
  ASSERT_TRUE(waitFor([&] { return service.requests().size() == 1; }));
  rig.cancelAwaitingCoroutine();
  EXPECT_EQ(rig.outcome().error(), ImageGenerationFailure::cancelled(true));
}

}  // namespace
}  // namespace wayfern
