#pragma once
// A private artefact root in a temporary directory and page images whose pixels say where they came from,
// for the tests of a scan's artefacts.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "app/computer_use/native_service/computer_artifact_disk_budget.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern::testing {

// "Computer" of a 0700 temporary directory, guarded by a budget that sees `freeBytes` free on the volume.
struct ScanScrollArtifactRoot {
  explicit ScanScrollArtifactRoot(std::uint64_t freeBytes = std::uint64_t{1} << 40)
      : budget(artifactRoot, [freeBytes](const std::filesystem::path&) { return std::optional<std::uint64_t>(freeBytes); }) {
    ::chmod(directory.path().c_str(), 0700);
    std::filesystem::create_directory(artifactRoot);
    ::chmod(artifactRoot.c_str(), 0700);
  }

  // A fresh private folder of the scan category, as a writer's screenshots folder is.
  std::filesystem::path scanFolder() const {
    auto folder = scrollScans / foundation::Uuid::random().lowercaseText();
    std::filesystem::create_directories(folder);
    ::chmod(scrollScans.c_str(), 0700);
    ::chmod(folder.c_str(), 0700);
    return folder;
  }

  foundation::testing::TemporaryDirectory directory;
  std::filesystem::path artifactRoot = directory.path() / "Computer";
  std::filesystem::path scrollScans = artifactRoot / "ScrollScans";
  ComputerArtifactFolderDiskBudget budget;
};

// The pixel a row-coded image holds at column x of canvas row `row`: red and green the row, blue the column
// and `shade`, opaque.
inline std::array<std::uint8_t, 4> rowCodedPixel(std::int64_t row, std::int64_t x, std::uint8_t shade = 0) {
  return {static_cast<std::uint8_t>(row & 0xFF), static_cast<std::uint8_t>((row >> 8) & 0xFF),
          static_cast<std::uint8_t>((x * 7 + shade) & 0xFF), 0xFF};
}

// A PNG whose row y shows canvas row `firstRow + y`.
inline std::vector<std::uint8_t> rowCodedPng(std::uint32_t width, std::uint32_t height, std::int64_t firstRow,
                                             std::uint8_t shade = 0) {
  CapturedImage image{width, height, std::size_t{width} * 4, CapturedImagePixelLayout::rgba, {}};
  image.bytes.reserve(image.bytesPerRow * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto pixel = rowCodedPixel(firstRow + y, x, shade);
      image.bytes.insert(image.bytes.end(), pixel.begin(), pixel.end());
    }
  }
  return encodeCapturedImage(image, 0, ComputerCaptureImageFormat::png).value();
}

inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file) {
  const auto contents = foundation::readRegularFile(file, std::size_t{1} << 28).value();
  return {contents.bytes.begin(), contents.bytes.end()};
}

inline void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  foundation::testing::writeTestFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace wayfern::testing
