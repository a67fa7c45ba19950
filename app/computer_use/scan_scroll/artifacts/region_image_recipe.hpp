#pragma once
// A picture of scrolled content kept as a recipe rather than as pixels: which rows (version 1, a vertical
// stack) or columns (version 2, a horizontal strip) of which saved page files make it up, each page file
// named with its SHA-256. Rendering checks the whole recipe before it reads any file, proves every page
// file is still the one the recipe was written for, and draws the picture as one PNG. Nothing is written
// or cached; calls may run at once on any threads. Blocks on the file system: call it off every strand.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MacOSComputerRegionImageRecipe {
  static constexpr std::size_t kRecipeFileByteLimit = 262'144;
  static constexpr std::size_t kPageFileByteLimit = 67'108'864;

  FOUNDATION_NAMED_NESTED_ENUM(Failure, invalidRecipe, sourceUnavailable, sourceChanged, renderingFailed);

  // What `load` or `render` gives instead of a picture: one of the recipe's failures, a recipe file that is
  // not JSON of the recipe's shape, or a file that could not be opened or read.
  struct Error {
    FOUNDATION_NAMED_NESTED_ENUM(Origin, recipe, decoding, fileSystem);
    Origin origin = Origin::recipe;
    Failure failure = Failure::invalidRecipe;  // origin `recipe`
    int errorNumber = 0;                       // origin `fileSystem`
    std::string description;                   // what was wrong, for logs
    friend bool operator==(const Error&, const Error&) = default;
  };

  struct Crop {
    std::string file;    // a page file in the recipe file's folder
    std::string sha256;  // of the page file's bytes, 64 lowercase hex digits
    std::int64_t y = 0;
    std::int64_t height = 0;
    std::int64_t destinationY = 0;
    std::optional<std::int64_t> x;             // version 2 only
    std::optional<std::int64_t> width;         // version 2 only
    std::optional<std::int64_t> destinationX;  // version 2 only
    friend bool operator==(const Crop&, const Crop&) = default;
  };

  std::int64_t version = 1;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<Crop> crops;

  // The PNG bytes of the picture the recipe file at `recipeFile` describes, its page files beside it.
  static std::expected<std::vector<std::uint8_t>, Error> load(const std::filesystem::path& recipeFile);
  // The part of `load` after decoding.
  static std::expected<std::vector<std::uint8_t>, Error> render(const std::filesystem::path& folder, std::int64_t version,
                                                                std::int64_t width, std::int64_t height,
                                                                const std::vector<Crop>& crops);

  friend bool operator==(const MacOSComputerRegionImageRecipe&, const MacOSComputerRegionImageRecipe&) = default;
};

// {"version", "width", "height", "crops"}; a crop's "x", "width" and "destinationX" only when present.
foundation::Json regionImageRecipeJSONValue(const MacOSComputerRegionImageRecipe& recipe);

}  // namespace wayfern
