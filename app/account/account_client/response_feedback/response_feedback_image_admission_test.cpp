#include "app/account/account_client/response_feedback/response_feedback_image_admission.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

// A grey JPEG of the given size, written by libjpeg; `app2` goes into an APP2 segment when given.
std::string greyJpeg(JDIMENSION width, JDIMENSION height, std::string_view app2 = {}) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  if (!app2.empty()) {
    jpeg_write_marker(&info, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(app2.data()),
                      static_cast<unsigned>(app2.size()));
  }
  std::vector<JSAMPLE> row(width, 128);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

TEST(ResponseFeedbackImageAdmission, AdmitsOneJpegPictureWithinTheLimits) {
  const std::string wide = greyJpeg(2048, 1024);
  const auto admitted = responseFeedbackImageFromBase64(foundation::base64Encode(wide), "image/jpeg");
  ASSERT_TRUE(admitted.has_value());
  EXPECT_EQ(admitted->data, wide);
  EXPECT_EQ(admitted->mimeType, "image/jpeg");

  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  struct Row {
    const char* name;
    std::string base64;
    std::string mimeType;
  };
  const Row refused[] = {
      {"longer side 2049", foundation::base64Encode(greyJpeg(2049, 10)), "image/jpeg"},
      {"labelled png", foundation::base64Encode(wide), "image/png"},
      {"png labelled jpeg", foundation::base64Encode(png), "image/jpeg"},
      {"several pictures", foundation::base64Encode(greyJpeg(10, 10, std::string_view("MPF\0II*\0", 8))), "image/jpeg"},
      {"not base64", "####", "image/jpeg"},
      {"empty", "", "image/jpeg"},
      {"too long before decoding", std::string(13'981'020, 'A'), "image/jpeg"},
  };
  for (const auto& row : refused) {
    EXPECT_EQ(responseFeedbackImageFromBase64(row.base64, row.mimeType), std::nullopt) << row.name;
  }
}

}  // namespace
}  // namespace wayfern
