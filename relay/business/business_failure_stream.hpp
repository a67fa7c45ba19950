#pragma once
// Normalises an event stream frame by frame as its bytes arrive: frames of up to 65,536 bytes are
// collected and rewritten when they carry a business failure; longer ones pass through unchanged from
// the point they outgrow the limit. Memory per stream stays bounded.
#include <string>
#include <string_view>

namespace relay {

class BusinessFailureStream {
 public:
  // The bytes to hand on for these input bytes (possibly none yet).
  std::string feed(std::string_view bytes);
  // At the end of the input: what is still held, unchanged.
  std::string finish();

 private:
  void takePiece(std::string_view piece, std::string& output);

  std::string line_;   // the current line, until its line feed (or until it fills the read buffer)
  std::string frame_;  // the frame collected so far
  bool passThrough_ = false;
  bool lineContinues_ = false;  // the last piece ended without a line feed
};

}  // namespace relay
