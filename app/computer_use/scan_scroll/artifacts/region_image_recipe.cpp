#include "app/computer_use/scan_scroll/artifacts/region_image_recipe.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/image_codec/captured_image_decoding.hpp"
#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "platform/image_codec/image_pixel_size.hpp"
#include "app/computer_use/scan_scroll/artifacts/scan_scroll_bounded_file_read.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_record.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD(MacOSComputerRegionImageRecipe::Crop, file, sha256, y, height, destinationY, x, width, destinationX)
FOUNDATION_JSON_RECORD(MacOSComputerRegionImageRecipe, version, width, height, crops)

namespace {

using RecipeError = MacOSComputerRegionImageRecipe::Error;
using RecipeFailure = MacOSComputerRegionImageRecipe::Failure;
using RecipeCrop = MacOSComputerRegionImageRecipe::Crop;

constexpr std::int64_t kRecipeMaximumWidth = 16'384;
constexpr std::int64_t kRecipeMaximumHeight = 4'096;
constexpr std::int64_t kRecipeMaximumPixels = 8'000'000;
constexpr std::size_t kRecipeMaximumCrops = 101;
constexpr std::int64_t kPageMaximumSide = 16'384;
constexpr std::int64_t kPageMaximumPixels = 16'777'216;
// A recipe is an object of crop objects.
constexpr std::size_t kRecipeJSONDepth = 8;

std::unexpected<RecipeError> recipeFailure(RecipeFailure failure, std::string description) {
  return std::unexpected(RecipeError{RecipeError::Origin::recipe, failure, 0, std::move(description)});
}

// The one place the recipe reads files: the lead switches it to the shared bounded reader.
std::expected<std::vector<std::uint8_t>, RecipeError> readRegionImageSourceFile(const std::filesystem::path& file,
                                                                                std::size_t maximumBytes) {
  auto bytes = scanScrollReadBoundedFile(file, maximumBytes);
  if (bytes) return std::move(*bytes);
  auto& failure = bytes.error();
  if (failure.kind == ScanScrollBoundedReadFailure::Kind::sourceUnavailable) {
    return recipeFailure(RecipeFailure::sourceUnavailable, std::move(failure.description));
  }
  return std::unexpected(RecipeError{RecipeError::Origin::fileSystem, RecipeFailure::sourceUnavailable, failure.errorNumber,
                                     std::move(failure.description)});
}

// A page file of the recipe's own folder: "page-*.png", no separator, and (C file names end at a NUL) no
// control character.
bool isPageFileName(const std::string& name) {
  if (!name.starts_with("page-") || !name.ends_with(".png")) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
  });
}

// Checks 1 to 5: the picture's size and the crops tiling it exactly, before any file is read.
std::optional<std::string> recipeViolation(std::int64_t version, std::int64_t width, std::int64_t height,
                                           const std::vector<RecipeCrop>& crops) {
  if (version != 1 && version != 2) return "version must be 1 or 2";
  if (width < 1 || width > kRecipeMaximumWidth) return "width must be 1 to 16384";
  if (height < 1 || height > kRecipeMaximumHeight) return "height must be 1 to 4096";
  if (width * height > kRecipeMaximumPixels) return "the picture exceeds 8000000 pixels";
  if (crops.empty() || crops.size() > kRecipeMaximumCrops) return "a recipe has 1 to 101 crops";
  std::int64_t offset = 0;
  for (std::size_t index = 0; index < crops.size(); ++index) {
    const auto& crop = crops[index];
    const auto where = " (crop " + std::to_string(index) + ")";
    if (!isPageFileName(crop.file)) return "the file is not a page file of the recipe's folder" + where;
    if (crop.sha256.size() != 64) return "sha256 must have 64 characters" + where;
    if (crop.y < 0 || crop.y > kPageMaximumSide) return "y must be 0 to 16384" + where;
    if (crop.height < 1 || crop.height > height) return "height must be 1 to the picture's height" + where;
    if (version == 1) {
      if (crop.x || crop.width || crop.destinationX) return "a version 1 crop has no x, width or destinationX" + where;
      if (crop.destinationY != offset || offset + crop.height > height) return "the crops do not stack" + where;
      offset += crop.height;
    } else {
      if (!crop.x || !crop.width || !crop.destinationX) return "a version 2 crop needs x, width and destinationX" + where;
      if (*crop.x < 0 || *crop.x > kPageMaximumSide || *crop.width < 1) return "x or width out of range" + where;
      if (offset + *crop.width > width || *crop.destinationX != offset || crop.destinationY != 0 || crop.height != height) {
        return "the crops do not line up" + where;
      }
      offset += *crop.width;
    }
  }
  if (offset != (version == 1 ? height : width)) return "the crops leave part of the picture empty";
  return std::nullopt;
}

// Draws one crop into the canvas (RGBA rows of `width` pixels), its page file read and proven first.
std::expected<void, RecipeError> drawCrop(const std::filesystem::path& folder, std::int64_t version, std::int64_t width,
                                          const RecipeCrop& crop, std::vector<std::uint8_t>& canvas) {
  const auto file = folder / crop.file;
  auto bytes = readRegionImageSourceFile(file, MacOSComputerRegionImageRecipe::kPageFileByteLimit);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (foundation::sha256Hex(*bytes) != crop.sha256) {
    return recipeFailure(RecipeFailure::sourceChanged, "\"" + file.string() + "\" is not the page file the recipe was written for");
  }
  const auto unavailable = [&](std::string why) {
    return recipeFailure(RecipeFailure::sourceUnavailable, "\"" + file.string() + "\" " + why);
  };
  const auto size = readImagePixelSize(*bytes);
  if (!size || size->width > kPageMaximumSide || size->height > kPageMaximumSide) return unavailable("has no usable image size");
  const std::int64_t pageWidth = size->width;
  const std::int64_t pageHeight = size->height;
  if (version == 1 && pageWidth != width) return unavailable("is not as wide as the picture");
  const std::int64_t pieceWidth = crop.width.value_or(width);
  const std::int64_t pieceLeft = crop.x.value_or(0);
  if (pieceWidth > pageWidth || pieceLeft + pieceWidth > pageWidth || pageWidth * pageHeight > kPageMaximumPixels ||
      crop.y + crop.height > pageHeight) {
    return unavailable("does not contain the piece");
  }
  const auto image = decodeCapturedImage(*bytes);
  if (!image || image->layout != CapturedImagePixelLayout::rgba || image->width != pageWidth || image->height != pageHeight) {
    return unavailable("cannot be decoded");
  }
  const auto rowBytes = static_cast<std::size_t>(pieceWidth) * 4;
  const auto destinationX = static_cast<std::size_t>(crop.destinationX.value_or(0));
  for (std::int64_t row = 0; row < crop.height; ++row) {
    const auto* source = image->bytes.data() + static_cast<std::size_t>(crop.y + row) * image->bytesPerRow +
                         static_cast<std::size_t>(pieceLeft) * 4;
    auto* destination = canvas.data() + (static_cast<std::size_t>(crop.destinationY + row) * static_cast<std::size_t>(width) +
                                         destinationX) * 4;
    std::memcpy(destination, source, rowBytes);
  }
  return {};
}

}  // namespace

foundation::Json regionImageRecipeJSONValue(const MacOSComputerRegionImageRecipe& recipe) { return toJSON(recipe); }

std::expected<std::vector<std::uint8_t>, MacOSComputerRegionImageRecipe::Error> MacOSComputerRegionImageRecipe::load(
    const std::filesystem::path& recipeFile) {
  auto text = readRegionImageSourceFile(recipeFile, kRecipeFileByteLimit);
  if (!text) return std::unexpected(std::move(text.error()));
  const auto decodingError = [](std::string description) {
    return std::unexpected(Error{Error::Origin::decoding, Failure::invalidRecipe, 0, std::move(description)});
  };
  const auto json = foundation::readJson(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                                         {.maximumDepth = kRecipeJSONDepth});
  if (!json) return decodingError(std::string(foundation::describe(json.error())));
  auto recipe = fromJSON(*json, foundation::JsonTag<MacOSComputerRegionImageRecipe>{});
  if (!recipe) return decodingError(recipe.error().message());
  return render(recipeFile.parent_path(), recipe->version, recipe->width, recipe->height, recipe->crops);
}

std::expected<std::vector<std::uint8_t>, MacOSComputerRegionImageRecipe::Error> MacOSComputerRegionImageRecipe::render(
    const std::filesystem::path& folder, std::int64_t version, std::int64_t width, std::int64_t height,
    const std::vector<Crop>& crops) {
  if (auto violation = recipeViolation(version, width, height, crops)) {
    return recipeFailure(Failure::invalidRecipe, std::move(*violation));
  }
  CapturedImage picture{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                        static_cast<std::size_t>(width) * 4, CapturedImagePixelLayout::rgba, {}};
  try {
    picture.bytes.assign(picture.bytesPerRow * static_cast<std::size_t>(height), 0);  // transparent
  } catch (const std::bad_alloc&) {
    return recipeFailure(Failure::invalidRecipe, "no memory for the picture");
  }
  for (const auto& crop : crops) {
    if (auto drawn = drawCrop(folder, version, width, crop, picture.bytes); !drawn) return std::unexpected(std::move(drawn.error()));
  }
  auto png = encodeCapturedImage(picture, 0, ComputerCaptureImageFormat::png);
  if (!png) return recipeFailure(Failure::renderingFailed, "the picture cannot be encoded as PNG");
  return std::move(*png);
}

}  // namespace wayfern
