#pragma once
// Translational registration of two page rasters: how far the content of `current` lies from where it
// was in `previous`, in raster pixels with y growing upward (content that moved up by d pixels gives
// ty = −d). A candidate only: the alignment proves or refuses it pixel by pixel.
#include <expected>
#include <optional>
#include <string>

#include "app/computer_use/scan_scroll/alignment/scan_scroll_raster.hpp"

namespace wayfern {

struct ImageRegistrationTranslation {
  double tx = 0;
  double ty = 0;
  friend bool operator==(const ImageRegistrationTranslation&, const ImageRegistrationTranslation&) = default;
};

struct ImageRegistrationFailure {
  std::string reason;
  friend bool operator==(const ImageRegistrationFailure&, const ImageRegistrationFailure&) = default;
};

class ImageRegistration {
 public:
  virtual ~ImageRegistration() = default;
  // Nothing when the rasters hold nothing to register (a flat image); a failure when the registration
  // could not be performed at all.
  virtual std::expected<std::optional<ImageRegistrationTranslation>, ImageRegistrationFailure> translate(
      const MacOSComputerScanScrollRaster& previous, const MacOSComputerScanScrollRaster& current) const = 0;
};

// Our own registration, vertical only (tx is always 0): mean absolute grey differences searched over
// every shift of a coarse reduction, the best few refined level by level down to full resolution.
class VerticalImageRegistration final : public ImageRegistration {
 public:
  std::expected<std::optional<ImageRegistrationTranslation>, ImageRegistrationFailure> translate(
      const MacOSComputerScanScrollRaster& previous, const MacOSComputerScanScrollRaster& current) const override;
};

}  // namespace wayfern
