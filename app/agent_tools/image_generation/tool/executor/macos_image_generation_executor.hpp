#pragma once
// MacOSImageGenerationExecutor: carries one image request from the checked tool call to a saved PNG.
// In a private temporary directory of the request it prepares the reference copies, then with the
// account's access token sends a JSON generation request (no references) or a multipart edit request
// streamed from a file to the model service, and reads the answer: a usable image is saved in the runtime
// home's "generated_images", a complete answer it cannot use is kept in "image_response_evidence" and the
// model told where, a refusal is reported (the credential's rejection to the token provider first).
// Nothing is retried. The temporary directory goes when the request ends, whatever the ending.
//
// An actor without state between requests: a request suspends while the token provider, the pool and
// the network work, and other requests run meanwhile. File work, parsing and decoding run on the
// blocking pool, never on the strand. The caller's cancellation stops the work at its next check and
// cancels a transfer under way; the ending then says whether the request may have reached the service.
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/account/account_client/api/macos_corvane_model_service_request_authorizer.hpp"
#include "app/agent_tools/image_generation/tool/image_generation_executing.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/http/http_transfer_request.hpp"
#include "platform/http/http_transfer_thread.hpp"

namespace wayfern {

class CorvaneAccessTokenProviding;

struct MacOSImageGenerationExecutorConfiguration {
  std::string generationEndpoint;  // <base>/api/v1/images/generations
  std::string editEndpoint;        // <base>/api/v1/images/edits
  std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider;  // none: never signed in
  MacOSCorvaneModelServiceRequestAuthorizer requestAuthorizer;
  std::filesystem::path outputDirectory;            // <runtime home>/generated_images
  std::filesystem::path temporaryDirectory;         // where each request makes its private directory
  std::filesystem::path responseEvidenceDirectory;  // <runtime home>/image_response_evidence
  // Nothing cached or kept between requests, no redirect followed, 60 seconds without progress and 180
  // for the whole exchange.
  platform::http::HttpClientProfile configuration;
  // The application's transfer thread, shared with its other HTTP clients; none: one of the executor's own.
  std::shared_ptr<platform::http::HttpTransferThread> transfers = {};

  // `certificateAuthorityFile`: trusted instead of the system's authorities (the stand-ins' test
  // authority); empty in the application.
  static MacOSImageGenerationExecutorConfiguration forModelService(
      std::string_view modelServiceBaseURL, std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider,
      CorvaneModelServiceAuthentication authentication, const std::filesystem::path& agentRuntimeHome,
      std::filesystem::path temporaryDirectory, std::string certificateAuthorityFile = {});
};

class MacOSImageGenerationExecutor final : public ImageGenerationExecuting, private foundation::Actor {
 public:
  // `clock` and `blocking` outlive the executor; its transfers run on the configuration's transfer thread.
  MacOSImageGenerationExecutor(const boost::asio::any_io_executor& executor,
                               MacOSImageGenerationExecutorConfiguration configuration, foundation::Clock& clock,
                               foundation::BlockingExecutor& blocking);

  // `invalidRequest` unless the request names the service's image route and `authorizations` hold
  // exactly its paths, in order.
  boost::asio::awaitable<ImageGenerationExecution> generate(
      ImageGenerationRequest request, std::vector<ImageGenerationReferencedFileAuthorization> authorizations) override;

 private:
  struct PreparedRequest;
  struct BuiltRequest;

  boost::asio::awaitable<ImageGenerationExecution> generateOnStrand(
      ImageGenerationRequest request, std::vector<ImageGenerationReferencedFileAuthorization> authorizations);
  boost::asio::awaitable<ImageGenerationExecution> runRequest(
      ImageGenerationRequest request, std::vector<ImageGenerationReferencedFileAuthorization> authorizations,
      std::stop_token cancellation);
  boost::asio::awaitable<ImageGenerationExecution> sendPrepared(const ImageGenerationRequest& request,
                                                                PreparedRequest& prepared, std::stop_token cancellation);

  const MacOSImageGenerationExecutorConfiguration configuration_;
  foundation::Clock& clock_;
  foundation::BlockingExecutor& blocking_;
  std::shared_ptr<platform::http::HttpTransferThread> transfers_;
};

}  // namespace wayfern
