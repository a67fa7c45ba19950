#pragma once
// How the PNG and JPEG libraries report errors to our code: by a long jump back to the call that set
// the jump point, printing nothing. The frames left that way hold only plain data, and each caller
// releases what the library held on that path. Only the codec sources of platform/image_codec include it.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace wayfern::image_codec {

[[noreturn]] inline void leavePngOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void ignorePngWarning(png_structp, png_const_charp) {}

// Encoded PNG bytes in memory, read in order by `readPngMemory` (the read function of `png_set_read_fn`).
struct PngMemorySource {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
};

inline void readPngMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<PngMemorySource*>(png_get_io_ptr(png));
  if (source->bytes.size() - source->offset < length) png_error(png, "truncated");
  std::memcpy(data, source->bytes.data() + source->offset, length);
  source->offset += length;
}

struct JpegErrorExit {
  jpeg_error_mgr manager;
  std::jmp_buf leave;
  // The data ended before the image did: the codec only warns and fills the rest with grey.
  bool endedEarly = false;
};

[[noreturn]] inline void leaveJpegOnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorExit*>(info->err)->leave, 1);
}
inline void ignoreJpegMessage(j_common_ptr) {}
inline void noteJpegWarning(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegErrorExit*>(info->err)->endedEarly = true;
}

// Makes `errors` the error manager of `info`; set the jump point with setjmp(errors.leave) next.
template <typename JpegInfo>
void useJpegErrorExit(JpegInfo& info, JpegErrorExit& errors) {
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = leaveJpegOnError;
  errors.manager.output_message = ignoreJpegMessage;
  errors.manager.emit_message = noteJpegWarning;
}

}  // namespace wayfern::image_codec
