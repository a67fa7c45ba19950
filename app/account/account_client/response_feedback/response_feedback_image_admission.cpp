#include "app/account/account_client/response_feedback/response_feedback_image_admission.hpp"

#include <csetjmp>

#include <jpeglib.h>

#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kMaximumImageBase64Bytes = 13'981'016;
constexpr std::size_t kMaximumImageBytes = 10'485'760;
constexpr JDIMENSION kMaximumImageSide = 2048;
// The APP2 segment that announces further pictures in the same file.
constexpr std::string_view kMultiPictureSignature{"MPF\0", 4};

struct AdmissionErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf escape;
};

[[noreturn]] void leaveOnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<AdmissionErrorManager*>(info->err)->escape, 1);
}

void ignoreJpegMessage(j_common_ptr) {}

struct JpegShape {
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  bool hasFurtherPictures = false;
};

// The header of a JPEG file: its size and whether it announces further pictures. Nothing when the
// bytes are not a JPEG file. Only plain data lives in this frame, so leaving it by longjmp is safe.
std::optional<JpegShape> readJpegShape(const std::string& bytes) {
  jpeg_decompress_struct info{};
  AdmissionErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = leaveOnJpegError;
  errors.base.output_message = ignoreJpegMessage;
  if (setjmp(errors.escape) != 0) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  JpegShape shape{info.image_width, info.image_height, false};
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    const std::string_view data(reinterpret_cast<const char*>(marker->data), marker->data_length);
    if (data.starts_with(kMultiPictureSignature)) shape.hasFurtherPictures = true;
  }
  jpeg_destroy_decompress(&info);
  return shape;
}

}  // namespace

std::optional<ResponseFeedbackImage> responseFeedbackImageFromBase64(std::string_view base64, std::string_view mimeType) {
  if (mimeType != "image/jpeg" || base64.size() > kMaximumImageBase64Bytes) return std::nullopt;
  auto bytes = foundation::base64Decode(base64);
  if (!bytes || bytes->empty() || bytes->size() > kMaximumImageBytes) return std::nullopt;
  const auto shape = readJpegShape(*bytes);
  if (!shape || shape->hasFurtherPictures || shape->width == 0 || shape->height == 0) return std::nullopt;
  if (std::max(shape->width, shape->height) > kMaximumImageSide) return std::nullopt;
  return ResponseFeedbackImage{std::move(*bytes), std::string(mimeType)};
}

}  // namespace wayfern
