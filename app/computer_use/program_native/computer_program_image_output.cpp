#include "app/computer_use/program_native/computer_program_image_output.hpp"

#include <sys/stat.h>

#include <expected>
#include <fstream>

#include "app/computer_use/scan_scroll/artifacts/region_image_recipe.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {

namespace {

constexpr std::size_t kMaximumEmittedBase64Bytes = 11'184'812;
constexpr std::string_view kRegionImageRecipeSuffix = ".region-image.json";

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}
std::uint32_t bigEndian16(std::string_view bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1]));
}
std::uint32_t littleEndian16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
}
std::uint32_t littleEndian24(std::string_view bytes, std::size_t at) {
  return littleEndian16(bytes, at) | (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16);
}

std::optional<std::pair<std::int64_t, std::int64_t>> jpegSize(std::string_view bytes) {
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    const auto length = bigEndian16(bytes, at + 2);
    const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (at + 9 > bytes.size()) return std::nullopt;
      return std::pair<std::int64_t, std::int64_t>{bigEndian16(bytes, at + 7), bigEndian16(bytes, at + 5)};
    }
    if (length < 2) return std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<std::pair<std::int64_t, std::int64_t>> webpSize(std::string_view bytes) {
  if (bytes.size() < 30) return std::nullopt;
  const auto chunk = bytes.substr(12, 4);
  if (chunk == "VP8X") return std::pair<std::int64_t, std::int64_t>{littleEndian24(bytes, 24) + 1, littleEndian24(bytes, 27) + 1};
  if (chunk == "VP8L" && static_cast<unsigned char>(bytes[20]) == 0x2F) {
    const std::uint32_t bits = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[21])) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[22])) << 8) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[23])) << 16) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[24])) << 24);
    return std::pair<std::int64_t, std::int64_t>{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
  }
  if (chunk == "VP8 " && bytes.substr(23, 3) == "\x9d\x01\x2a") {
    return std::pair<std::int64_t, std::int64_t>{littleEndian16(bytes, 26) & 0x3FFF, littleEndian16(bytes, 28) & 0x3FFF};
  }
  return std::nullopt;
}

ComputerProgramNativeResult readImageFailure(std::string_view code) { return ComputerProgramNativeResult::failure(code); }

// The bytes of an image file, or the code of the reading failure; at most one byte past the image limit.
std::expected<std::string, std::string_view> readImageFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::unexpected("imageReadFailed");
  if (!S_ISREG(status.st_mode) || status.st_size <= 0 || status.st_size > ComputerProgramImageOutputBudget::kMaximumImageBytes) {
    return std::unexpected("imageFileLimitExceeded");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("imageReadFailed");
  std::string bytes(static_cast<std::size_t>(ComputerProgramImageOutputBudget::kMaximumImageBytes + 1), '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  if (bytes.empty()) return std::unexpected("invalidImage");
  return bytes;
}

// The picture a region-image recipe describes, drawn from the page files beside it as one PNG.
std::expected<std::string, std::string_view> renderRegionImage(const std::string& path) {
  const auto rendered = MacOSComputerRegionImageRecipe::load(path);
  if (rendered) return std::string(rendered->begin(), rendered->end());
  using Origin = MacOSComputerRegionImageRecipe::Error::Origin;
  using RecipeFailure = MacOSComputerRegionImageRecipe::Failure;
  const auto& error = rendered.error();
  if (error.origin == Origin::recipe && error.failure == RecipeFailure::invalidRecipe) {
    return std::unexpected("invalidRegionImageRecipe");
  }
  if (error.origin == Origin::recipe && error.failure == RecipeFailure::sourceChanged) {
    return std::unexpected("regionImageSourceChanged");
  }
  return std::unexpected("imageReadFailed");
}

}  // namespace

bool ComputerProgramImageOutputBudget::admit(std::int64_t byteCount) {
  if (byteCount <= 0 || byteCount > kMaximumImageBytes) return false;
  const std::lock_guard lock(mutex_);
  if (images_ >= kMaximumCallImages) return false;
  const auto cost = 4 * ((byteCount + 2) / 3) + 64;
  if (bytes_ + cost > kMaximumCallEncodedBytes) return false;
  ++images_;
  bytes_ += cost;
  return true;
}

std::optional<ComputerProgramImageInfo> inspectComputerProgramImage(std::string_view bytes) {
  std::optional<std::pair<std::int64_t, std::int64_t>> size;
  std::string mimeType;
  if (bytes.size() >= 24 && bytes.starts_with("\x89PNG\r\n\x1a\n") && bytes.substr(12, 4) == "IHDR") {
    mimeType = "image/png";
    size = {{bigEndian32(bytes, 16), bigEndian32(bytes, 20)}};
  } else if (bytes.size() >= 4 && bytes.starts_with("\xFF\xD8\xFF")) {
    mimeType = "image/jpeg";
    size = jpegSize(bytes);
  } else if (bytes.size() >= 10 && (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))) {
    mimeType = "image/gif";
    size = {{littleEndian16(bytes, 6), littleEndian16(bytes, 8)}};
  } else if (bytes.size() >= 16 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
    mimeType = "image/webp";
    size = webpSize(bytes);
  }
  if (!size || size->first <= 0 || size->second <= 0 ||
      static_cast<double>(size->first) * static_cast<double>(size->second) > kComputerProgramMaximumImagePixels) {
    return std::nullopt;
  }
  return ComputerProgramImageInfo{mimeType, size->first, size->second};
}

namespace ComputerProgramImageOutput {

ComputerProgramNativeResult imageResult(std::string bytes, std::string_view mimeType, foundation::Json value, bool success,
                                        bool emit, ComputerProgramImageOutputBudget* budget) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (bytes.empty() || size > ComputerProgramImageOutputBudget::kMaximumImageBytes) {
    return ComputerProgramNativeResult::failure("imageFileLimitExceeded");
  }
  ComputerProgramNativeResult result;
  if (!emit) {
    result.value = std::move(value);
    result.success = success;
    result.imageData = std::move(bytes);
    return result;
  }
  if (budget == nullptr || !budget->admit(size)) {
    return ComputerProgramNativeResult::failureWithValue(
        foundation::JsonObject{{"error", "imageOutputBudgetExceeded"},
                        {"decisionRequired", true},
                        {"image", std::move(value)},
                        {"maxImageBytes", ComputerProgramImageOutputBudget::kMaximumImageBytes},
                        {"maxCallEncodedBytes", ComputerProgramImageOutputBudget::kMaximumCallEncodedBytes},
                        {"maxCallImages", ComputerProgramImageOutputBudget::kMaximumCallImages}});
  }
  result.content.push_back(ComputerToolContentItem::inputText(ComputerProgramNativeResult::renderText(value)));
  result.content.push_back(ComputerToolContentItem::inputImage(
      "data:" + std::string(mimeType) + ";base64," + foundation::base64Encode(bytes)));
  result.value = std::move(value);
  result.success = success;
  result.imageData = std::move(bytes);
  return result;
}

boost::asio::awaitable<ComputerProgramNativeResult> emitImage(foundation::Json arguments, const ComputerProgramNativeCallContext& context) {
  const auto* object = arguments.ifObject();
  const auto* text = object != nullptr && object->size() == 1 ? findString(*object, "base64") : nullptr;
  if (text == nullptr || text->size() > kMaximumEmittedBase64Bytes) co_return readImageFailure("invalidImageBytes");
  auto bytes = foundation::base64Decode(*text);
  if (!bytes || bytes->empty() || static_cast<std::int64_t>(bytes->size()) > ComputerProgramImageOutputBudget::kMaximumImageBytes) {
    co_return readImageFailure("invalidImageBytes");
  }
  const auto info = inspectComputerProgramImage(*bytes);
  if (!info) co_return readImageFailure("invalidImageBytes");
  co_return imageResult(std::move(*bytes), info->mimeType, foundation::JsonObject{{"width", info->width}, {"height", info->height}},
                        true, context.emitImages, context.imageBudget.get());
}

boost::asio::awaitable<ComputerProgramNativeResult> readImage(foundation::Json arguments, foundation::BlockingExecutor& blocking,
                                                              const ComputerProgramNativeCallContext& context) {
  const auto* object = arguments.ifObject();
  const auto* path = object != nullptr && object->size() == 1 ? findString(*object, "path") : nullptr;
  if (path == nullptr || !path->starts_with("/")) co_return readImageFailure("invalidImagePath");
  auto reading = blocking.run([path = *path] {
    return path.ends_with(kRegionImageRecipeSuffix) ? renderRegionImage(path) : readImageFile(path);
  });
  auto bytes = co_await std::move(reading);
  if (!bytes) co_return readImageFailure(bytes.error());
  if (static_cast<std::int64_t>(bytes->size()) > ComputerProgramImageOutputBudget::kMaximumImageBytes) {
    co_return readImageFailure("imageFileLimitExceeded");
  }
  const auto info = inspectComputerProgramImage(*bytes);
  if (!info) co_return readImageFailure("invalidImage");
  co_return imageResult(std::move(*bytes), info->mimeType,
                        foundation::JsonObject{{"path", *path}, {"width", info->width}, {"height", info->height},
                                        {"coordinateSpace", "imagePixels"}},
                        true, context.emitImages, context.imageBudget.get());
}

boost::asio::awaitable<ComputerProgramNativeResult> captureAnswer(const ComputerCaptureResult& capture, bool textOnly,
                                                                  const ComputerProgramNativeCallContext& context) {
  const bool success = !capture.execution.hasFailedTextRecognition();
  auto value = capture.jsonValue();
  if (textOnly) {
    ComputerProgramNativeResult result;
    result.value = std::move(value);
    result.success = success;
    co_return result;
  }
  const auto& target = capture.execution.target;
  const bool jpeg = target.imageFormat == ComputerCaptureImageFormat::jpeg;
  co_return imageResult(std::string(target.pngData.begin(), target.pngData.end()), jpeg ? "image/jpeg" : "image/png",
                        std::move(value), success, context.emitImages, context.imageBudget.get());
}

}  // namespace ComputerProgramImageOutput

}  // namespace wayfern
