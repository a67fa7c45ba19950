#include "app/agent_tools/image_generation/tool/executor/macos_image_generation_executor.hpp"

#include <boost/asio/this_coro.hpp>

#include <cerrno>
#include <chrono>
#include <optional>
#include <stop_token>
#include <system_error>

#include "app/agent_tools/image_generation/tool/executor/corvane_image_wire_records.hpp"
#include "app/agent_tools/image_generation/tool/executor/image_answer_reading.hpp"
#include "app/agent_tools/image_generation/tool/executor/macos_image_generation_files.hpp"
#include "app/agent_tools/image_generation/tool/executor/multipart_edit_body.hpp"
#include "app/agent_tools/image_generation/png_stream/create_exclusive_file.hpp"
#include "app/agent_tools/image_generation/transport/macos_image_generation_transport.hpp"
#include "app/shared_values/account/corvane_access_token_providing.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

ImageGenerationExecution cancelledEnding(bool requestMayHaveBeenSent) {
  return ImageGenerationOutcome{ImageGenerationCancellation{requestMayHaveBeenSent}};
}

// Before the request is sent: a cancellation ends the request as not sent, a file error as a failed
// preparation.
ImageGenerationExecution preparationEnding(const ImageReferencePreparationFailure& failure) {
  if (std::holds_alternative<PNGRecompressionCancelled>(failure)) return cancelledEnding(false);
  if (const auto* imageFailure = std::get_if<ImageGenerationFailure>(&failure)) return std::unexpected(*imageFailure);
  return std::unexpected(ImageGenerationFailure::preparationFailed(std::get<PNGRecompressionFileError>(failure).code));
}

bool authorizationsMatch(const ImageGenerationRequest& request,
                         const std::vector<ImageGenerationReferencedFileAuthorization>& authorizations) {
  if (request.referencedImagePaths.size() != authorizations.size()) return false;
  for (std::size_t index = 0; index < authorizations.size(); ++index) {
    if (request.referencedImagePaths[index] != authorizations[index].path) return false;
  }
  return true;
}

std::string endpointUnder(std::string_view base, std::string_view path) {
  std::string endpoint(base);
  if (endpoint.empty() || endpoint.back() != '/') endpoint.push_back('/');
  return endpoint + std::string(path);
}

}  // namespace

struct MacOSImageGenerationExecutor::PreparedRequest {
  std::unique_ptr<MacOSImageGenerationFiles> files;
  std::vector<MacOSImageGenerationPreparedReference> references;
};

struct MacOSImageGenerationExecutor::BuiltRequest {
  platform::http::HttpTransferRequest request;
  std::optional<std::filesystem::path> bodyFile;
  foundation::UniqueDescriptor responseFile;
};

MacOSImageGenerationExecutorConfiguration MacOSImageGenerationExecutorConfiguration::forModelService(
    std::string_view modelServiceBaseURL, std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider,
    CorvaneModelServiceAuthentication authentication, const std::filesystem::path& agentRuntimeHome,
    std::filesystem::path temporaryDirectory, std::string certificateAuthorityFile) {
  platform::http::HttpClientProfile profile;
  profile.connectTimeout = 60s;
  profile.idleTimeout = 60s;
  profile.totalTimeout = 180s;
  profile.trust.certificateAuthorityFile = std::move(certificateAuthorityFile);
  profile.tuning.reuseConnections = false;
  return {.generationEndpoint = endpointUnder(modelServiceBaseURL, "api/v1/images/generations"),
          .editEndpoint = endpointUnder(modelServiceBaseURL, "api/v1/images/edits"),
          .accessTokenProvider = std::move(accessTokenProvider),
          .requestAuthorizer = MacOSCorvaneModelServiceRequestAuthorizer(std::move(authentication)),
          .outputDirectory = agentRuntimeHome / "generated_images",
          .temporaryDirectory = std::move(temporaryDirectory),
          .responseEvidenceDirectory = agentRuntimeHome / "image_response_evidence",
          .configuration = std::move(profile)};
}

MacOSImageGenerationExecutor::MacOSImageGenerationExecutor(const boost::asio::any_io_executor& executor,
                                                           MacOSImageGenerationExecutorConfiguration configuration,
                                                           foundation::Clock& clock, foundation::BlockingExecutor& blocking)
    : foundation::Actor(executor),
      configuration_(std::move(configuration)),
      clock_(clock),
      blocking_(blocking),
      transfers_(configuration_.transfers ? configuration_.transfers : std::make_shared<platform::http::HttpTransferThread>()) {}

boost::asio::awaitable<ImageGenerationExecution> MacOSImageGenerationExecutor::generate(
    ImageGenerationRequest request, std::vector<ImageGenerationReferencedFileAuthorization> authorizations) {
  return onStrand([this, request = std::move(request), authorizations = std::move(authorizations)]() mutable {
    return generateOnStrand(std::move(request), std::move(authorizations));
  });
}

boost::asio::awaitable<ImageGenerationExecution> MacOSImageGenerationExecutor::generateOnStrand(
    ImageGenerationRequest request, std::vector<ImageGenerationReferencedFileAuthorization> authorizations) {
  if (request.selectionID != ImageGenerationRequest::kSelectionID || !authorizationsMatch(request, authorizations)) {
    co_return std::unexpected(ImageGenerationFailure::plain(ImageGenerationFailure::Case::invalidRequest));
  }
  // The caller's cancellation is noted, not thrown into the awaits: each step checks it where a step
  // may end, and a transfer under way is cancelled through its transport. The filter holds only a
  // pointer, and is replaced by the default state before the source it points to goes.
  std::stop_source stop;
  // co_await-temporary: trivial
  co_await boost::asio::this_coro::reset_cancellation_state([source = &stop](boost::asio::cancellation_type type) {
    if (type != boost::asio::cancellation_type::none) source->request_stop();
    return boost::asio::cancellation_type::none;
  });
  std::optional<ImageGenerationExecution> ending;
  try {
    auto running = runRequest(std::move(request), std::move(authorizations), stop.get_token());
    ending = co_await std::move(running);
  } catch (const std::exception&) {
    ending = std::unexpected(ImageGenerationFailure::preparationFailed(EIO));  // before anything was sent
  }
  co_await boost::asio::this_coro::reset_cancellation_state();
  co_return std::move(*ending);
}

boost::asio::awaitable<ImageGenerationExecution> MacOSImageGenerationExecutor::runRequest(
    ImageGenerationRequest request, std::vector<ImageGenerationReferencedFileAuthorization> authorizations,
    std::stop_token cancellation) {
  auto preparing = blocking_.run([parent = configuration_.temporaryDirectory, authorizations = std::move(authorizations),
                                  cancellation]() -> std::expected<PreparedRequest, ImageReferencePreparationFailure> {
    try {
      auto files = MacOSImageGenerationFiles::create(parent, cancellation);
      if (!files) return std::unexpected(std::move(files.error()));
      auto references = prepareReferences(authorizations, (*files)->directory(), cancellation);
      if (!references) return std::unexpected(std::move(references.error()));
      return PreparedRequest{std::move(*files), std::move(*references)};
    } catch (const std::system_error& failure) {
      return std::unexpected(PNGRecompressionFileError{failure.code().value()});
    }
  });
  auto prepared = co_await std::move(preparing);
  if (!prepared) co_return preparationEnding(prepared.error());

  std::optional<ImageGenerationExecution> ending;
  try {
    ending = co_await sendPrepared(request, *prepared, cancellation);
  } catch (const std::system_error& failure) {
    ending = std::unexpected(ImageGenerationFailure::transport(failure.code().value(), {}));
  } catch (const std::exception&) {
    ending = std::unexpected(ImageGenerationFailure::transport(EIO, {}));  // the request may have gone out
  }
  // The directory and all the request kept in it go, off the strand.
  auto removing = blocking_.run([files = std::move(prepared->files)]() mutable { files.reset(); });
  co_await std::move(removing);
  co_return std::move(*ending);
}

boost::asio::awaitable<ImageGenerationExecution> MacOSImageGenerationExecutor::sendPrepared(
    const ImageGenerationRequest& request, PreparedRequest& prepared, std::stop_token cancellation) {
  if (cancellation.stop_requested()) co_return cancelledEnding(false);
  if (!configuration_.accessTokenProvider) {
    co_return std::unexpected(ImageGenerationFailure::plain(ImageGenerationFailure::Case::credentialUnavailable));
  }
  auto token = co_await configuration_.accessTokenProvider->currentAccessToken();
  if (!token) {
    if (cancellation.stop_requested()) co_return cancelledEnding(false);
    co_return std::unexpected(ImageGenerationFailure::plain(ImageGenerationFailure::Case::credentialUnavailable));
  }
  if (cancellation.stop_requested()) co_return cancelledEnding(false);

  const bool edit = !prepared.references.empty();
  ModelServiceRequestHeaders headers;
  std::string boundary;
  if (edit) {
    boundary = "corvane-talvo-" + foundation::Uuid::random().lowercaseText();
    headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
  } else {
    headers.emplace_back("Content-Type", "application/json");
  }
  configuration_.requestAuthorizer.authorizeWithAPIKey(headers, token->rawValue);
  headers.emplace_back("Accept", "application/json");
  platform::http::HttpTransferRequest transfer{.method = "POST",
                                               .url = edit ? configuration_.editEndpoint : configuration_.generationEndpoint};
  for (const auto& [name, value] : headers) transfer.headerLines.push_back(platform::http::httpHeaderLine(name, value));
  if (!edit) {
    const CorvaneImageGenerationRequest body{std::string(kCorvaneImageModel), request.prompt,
                                             std::string(kCorvaneGeneratedImageSize), kCorvaneImagesPerGeneration};
    transfer.body = foundation::writeJson(toJSON(body)).value();
  }

  auto building = blocking_.run([&prepared, edit, boundary, prompt = request.prompt, transfer = std::move(transfer),
                                 cancellation]() mutable -> std::expected<BuiltRequest, ImageReferencePreparationFailure> {
    std::optional<std::filesystem::path> bodyFile;
    if (edit) {
      bodyFile = prepared.files->multipartBody();
      if (auto written = writeMultipartBody(*bodyFile, boundary, prepared.references, prompt, cancellation); !written) {
        return std::unexpected(std::move(written.error()));
      }
    }
    auto responseFile = createExclusiveFile(prepared.files->responseBody(), cancellation);
    if (!responseFile) return std::unexpected(std::move(responseFile.error()));
    return BuiltRequest{std::move(transfer), std::move(bodyFile), std::move(*responseFile)};
  });
  auto built = co_await std::move(building);
  if (!built) co_return preparationEnding(built.error());

  MacOSImageGenerationTransport transport(transfers_->multi(), clock_, kImageGenerationResponseMemoryBytes,
                                          std::move(built->responseFile));
  const std::stop_callback cancelTransfer(cancellation, [&transport] { transport.cancel(); });
  auto sending = transport.send(std::move(built->request), built->bodyFile, configuration_.configuration);
  auto answer = co_await std::move(sending);
  if (!answer) {
    if (answer.error().kind() == ImageGenerationFailure::Case::cancelled) {
      co_return cancelledEnding(answer.error().requestMayHaveBeenSent());
    }
    co_return std::unexpected(std::move(answer.error()));
  }

  std::vector<foundation::Json> referenceProcessing;
  for (const auto& reference : prepared.references) referenceProcessing.push_back(referenceProcessingEntry(reference));
  auto reading = blocking_.run([answer = std::move(*answer),
                                places = ImageAnswerPlaces{prepared.files->responseBody(), configuration_.outputDirectory,
                                                           configuration_.responseEvidenceDirectory},
                                referenceProcessing = std::move(referenceProcessing)]() mutable {
    return readImageAnswer(answer, places, std::move(referenceProcessing));
  });
  auto read = co_await std::move(reading);
  auto* rejection = std::get_if<ImageAnswerRejection>(&read);
  if (!rejection) co_return std::move(std::get<ImageGenerationExecution>(read));
  if (auto invalidation = credentialInvalidationReason(rejection->evidence)) {
    // Its outcome changes nothing here: the request is refused either way.
    (void)co_await configuration_.accessTokenProvider->invalidateCredential(token->epoch, std::move(*invalidation));
  }
  co_return std::unexpected(imageRequestRejected(rejection->evidence));
}

}  // namespace wayfern
