#include "app/computer_use/native_service/computer_image_description.hpp"

#include "platform/image_codec/image_pixel_size.hpp"
#include "app/computer_use/input/windows/exact_window_record.hpp"
#include "app/computer_use/native_service/computer_failure_projection.hpp"
#include "app/computer_use/request_model/computer_inspect_failure.hpp"
#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {
namespace {

using DescribeCase = ComputerCaptureFailure::Case;

constexpr std::string_view kObservationBasePrompt =
    "Describe exactly what is visible across these captured desktop images in the provided order. For each image, "
    "report visible text, controls, selection, alerts, current state, and spatial relationships. Compare images when "
    "visibly supported, state uncertainty, and distinguish visible facts from inference.";
constexpr std::string_view kObservationTaskHeading = "\n\nTask-specific request:\n";
constexpr std::string_view kObservationSuffix = "\n\nThis invocation is observation-only. Do not propose actions.";

ComputerNativeCallAnswer failedAnswer(foundation::Json value) { return ComputerNativeCallAnswer{std::move(value), false}; }

ComputerNativeCallAnswer visionServiceUnavailable() {
  return failedAnswer(ComputerDescribeFailure{ComputerDescribeFailure::Case::visionServiceUnavailable, 0, std::nullopt}.jsonValue());
}

ComputerCaptureFailure imagePathUnavailable() { return ComputerCaptureFailure::of(DescribeCase::imagePathUnavailable); }

// The size within the limits on each side and on the pixel count, else nothing.
std::optional<ImagePixelSize> describableSize(std::span<const std::uint8_t> bytes) {
  const auto size = readImagePixelSize(bytes);
  if (!size || size->width > ComputerImageDescription::kImageSideLimit || size->height > ComputerImageDescription::kImageSideLimit) {
    return std::nullopt;
  }
  if (std::uint64_t{size->width} * size->height > ComputerImageDescription::kImagePixelLimit) return std::nullopt;
  return size;
}

}  // namespace

struct ComputerImageDescription::ResolvedViewImageSource {
  std::int64_t sourceIndex = 0;
  ComputerViewImageSource source;
  std::vector<std::uint8_t> pngData;
  std::string imagePath;
  ImagePixelSize pixelSize;
  std::optional<ComputerCaptureResult> capture;
};

namespace {

// The first image that names a window keeps its path.
std::map<std::uint32_t, std::string> imagePathsByWindowID(const auto& images) {
  std::map<std::uint32_t, std::string> paths;
  for (const auto& image : images) {
    if (!image.capture) continue;
    for (const auto& [windowID, path] : image.capture->imagePaths) paths.try_emplace(windowID, path);
  }
  return paths;
}

std::vector<std::string> imagePathsInOrder(const auto& images) {
  std::vector<std::string> paths;
  for (const auto& image : images) paths.push_back(image.imagePath);
  return paths;
}

}  // namespace

std::string ComputerImageDescription::observationPrompt(const std::optional<std::string>& request) {
  std::string prompt(kObservationBasePrompt);
  if (request) prompt += std::string(kObservationTaskHeading) + *request;
  return prompt + std::string(kObservationSuffix);
}

boost::asio::awaitable<ComputerNativeCallAnswer> ComputerImageDescription::describeImages(
    foundation::Json arguments, ComputerToolCallScope scope, std::optional<std::string> visionService) const {
  auto request = ComputerViewImageRequest::decode(arguments);
  if (!request) co_return failedAnswer(request.error().jsonValue());
  auto ownWindow = ownWindowAmong(*request);
  if (const auto window = co_await std::move(ownWindow)) {
    co_return failedAnswer(ComputerInspectFailure(ComputerInspectFailure::Case::selfApplicationUnsupported, *window).jsonValue());
  }
  if (!visionService) co_return visionServiceUnavailable();
  std::vector<ResolvedViewImageSource> images;
  for (std::size_t index = 0; index < request->images.size(); ++index) {
    const auto sourceIndex = static_cast<std::int64_t>(index);
    auto resolving = resolveImage(sourceIndex, request->images[index]);
    auto resolved = co_await std::move(resolving);
    if (!resolved) {
      auto answering = answerImageFailure(sourceIndex, std::move(resolved.error()), scope);
      co_return co_await std::move(answering);
    }
    images.push_back(std::move(*resolved));
  }
  if (request->computerUse) {
    auto stepping = runVisualStep(images, *request, scope, *visionService);
    co_return co_await std::move(stepping);
  }
  auto describing = describe(images, *request, *visionService);
  co_return co_await std::move(describing);
}

boost::asio::awaitable<std::optional<std::uint32_t>> ComputerImageDescription::ownWindowAmong(
    const ComputerViewImageRequest& request) const {
  std::vector<std::uint32_t> windows;
  for (const auto& image : request.images) {
    if (const auto* window = std::get_if<std::uint32_t>(&image.source)) windows.push_back(*window);
  }
  if (windows.empty()) co_return std::nullopt;
  auto reading = members_.blocking.run([&list = members_.windowList, own = members_.ownProcessID, windows]() -> std::optional<std::uint32_t> {
    for (const auto window : windows) {
      // A window whose record cannot be read is not refused here; the capture refuses it if it must.
      const auto record = readExactWindowRecord(list, window);
      if (record && record->processID == own) return window;
    }
    return std::nullopt;
  });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<std::expected<ComputerImageDescription::ResolvedViewImageSource, ComputerCaptureFailure>>
ComputerImageDescription::resolveImage(std::int64_t sourceIndex, const ComputerViewImageSource& source) const {
  if (const auto* window = std::get_if<std::uint32_t>(&source.source)) {
    auto capturing = members_.captureExecutor.capture(*window, /*recognizeText=*/true, /*lossless=*/false);
    auto captured = co_await std::move(capturing);
    if (!captured) co_return std::unexpected(captured.error());
    auto writing = members_.captureArtifactWriter.write(std::move(*captured));
    auto written = co_await std::move(writing);
    if (!written) co_return std::unexpected(written.error());
    const auto path = written->imagePaths.find(*window);
    if (path == written->imagePaths.end()) co_return std::unexpected(imagePathUnavailable());
    const auto size = describableSize(written->execution.target.pngData);
    if (!size) co_return std::unexpected(imagePathUnavailable());
    auto bytes = written->execution.target.pngData;
    auto imagePath = path->second;
    co_return ResolvedViewImageSource{sourceIndex, source, std::move(bytes), std::move(imagePath), *size, std::move(*written)};
  }
  const auto& path = std::get<std::string>(source.source);
  if (!path.starts_with("/")) co_return std::unexpected(imagePathUnavailable());
  auto reading = members_.blocking.run([path]() -> std::optional<std::vector<std::uint8_t>> {
    const auto contents = foundation::readRegularFile(path, kImageFileByteLimit, foundation::SymbolicLinks::refuse);
    if (!contents || contents->bytes.empty()) return std::nullopt;
    return std::vector<std::uint8_t>(contents->bytes.begin(), contents->bytes.end());
  });
  auto bytes = co_await std::move(reading);
  if (!bytes) co_return std::unexpected(imagePathUnavailable());
  const auto size = describableSize(*bytes);
  if (!size) co_return std::unexpected(imagePathUnavailable());
  co_return ResolvedViewImageSource{sourceIndex, source, std::move(*bytes), path, *size, std::nullopt};
}

boost::asio::awaitable<ComputerNativeCallAnswer> ComputerImageDescription::answerImageFailure(
    std::int64_t sourceIndex, ComputerCaptureFailure failure, const ComputerToolCallScope& scope) const {
  if (failure.kind == DescribeCase::screenCapturePermissionDenied) {
    auto prompting = members_.screenCapturePermission.requestScreenCapturePermission(scope, std::nullopt);
    if (auto answer = co_await std::move(prompting)) co_return std::move(*answer);
  }
  auto rendering = failure.jsonValue();
  if (auto* object = rendering.ifObject()) object->insert_or_assign("sourceIndex", sourceIndex);
  co_return failedAnswer(projectFailure(rendering,
                                        {"error", "status", "windowId", "elementId", "fields", "reason", "kind", "count",
                                         "sourceIndex", "attribute", "code", "rawCode"},
                                        "informationUnavailable"));
}

boost::asio::awaitable<ComputerNativeCallAnswer> ComputerImageDescription::describe(
    const std::vector<ResolvedViewImageSource>& images, const ComputerViewImageRequest& request,
    const std::string& visionService) const {
  if (members_.describeExecutor == nullptr) co_return visionServiceUnavailable();
  std::vector<std::vector<std::uint8_t>> bytes;
  for (const auto& image : images) bytes.push_back(image.pngData);
  auto describing = members_.describeExecutor->describe(visionService, observationPrompt(request.prompt), std::move(bytes));
  auto described = co_await std::move(describing);
  if (!described) co_return failedAnswer(described.error().jsonValue());
  ComputerViewImageResult result;
  result.status = ComputerViewImageResult::Status::observed;
  result.imagePaths = imagePathsInOrder(images);
  result.description = std::move(described->description);
  result.usage = described->usage;
  result.model = std::move(described->model);
  result.imagePathsByWindowID = imagePathsByWindowID(images);
  co_return ComputerNativeCallAnswer{result.jsonValue(), true};
}

boost::asio::awaitable<ComputerNativeCallAnswer> ComputerImageDescription::runVisualStep(
    const std::vector<ResolvedViewImageSource>& images, const ComputerViewImageRequest& request,
    const ComputerToolCallScope& scope, const std::string& visionService) const {
  const auto& computerUse = *request.computerUse;
  const auto targetIndex = computerUse.targetSourceIndex;
  if (members_.viewImageComputerUseExecutor == nullptr || targetIndex < 0 ||
      targetIndex >= static_cast<std::int64_t>(images.size()) || !request.prompt) {
    ComputerVisualStepFailure unavailable;
    unavailable.kind = ComputerVisualStepFailure::Case::visionServiceUnavailable;
    co_return failedAnswer(projectViewImageFailure(unavailable.jsonValue(), {}));
  }
  const auto& chosen = images[static_cast<std::size_t>(targetIndex)];
  const auto targetOf = [&]() -> ComputerViewImageComputerUseTarget {
    if (!chosen.capture) {
      return {ComputerViewImageComputerUseTarget::Image{chosen.sourceIndex, chosen.imagePath, chosen.pngData,
                                                        chosen.pixelSize.width, chosen.pixelSize.height}};
    }
    std::vector<ComputerCapturedWindow> windows{chosen.capture->execution.target};
    const auto& related = chosen.capture->execution.relatedWindows;
    windows.insert(windows.end(), related.begin(), related.end());
    return {ComputerViewImageComputerUseTarget::Windows{chosen.sourceIndex, std::move(windows)}};
  };
  auto target = targetOf();
  std::vector<ComputerViewImageReferenceImage> references;
  for (const auto& image : images) {
    if (image.sourceIndex != chosen.sourceIndex) references.push_back({image.sourceIndex, image.pngData});
  }
  ComputerVisualStepExecutionScope stepScope;
  if (const auto& turn = scope.runtimeTurn()) stepScope.runtime = ComputerVisualStepExecutionScope::Runtime{turn->generation, turn->threadID, turn->turnID};
  auto stepping = members_.viewImageComputerUseExecutor->runVisualStep(
      std::move(stepScope), visionService, *request.prompt, computerUse.interactionID, computerUse.results, std::move(target),
      std::move(references));
  auto step = co_await std::move(stepping);
  if (!step) co_return failedAnswer(projectViewImageFailure(step.error().jsonValue(), imagePathsInOrder(images)));
  ComputerViewImageResult result;
  const bool proposed = !step->actions.empty();
  result.status = proposed ? ComputerViewImageResult::Status::actionProposed : ComputerViewImageResult::Status::noFurtherAction;
  result.imagePaths = imagePathsInOrder(images);
  result.description = std::move(step->summary);
  result.actions = std::move(step->actions);
  if (proposed) result.interactionID = std::move(step->interactionID);
  result.usage = step->usage;
  result.model = std::move(step->model);
  result.imagePathsByWindowID = imagePathsByWindowID(images);
  co_return ComputerNativeCallAnswer{result.jsonValue(), true};
}

}  // namespace wayfern
