#pragma once
// Everything the rule engine does to the outside world. The program writes to its real descriptors;
// unit tests record the calls.
#include <string_view>

namespace stand_in {

class PeerOutput {
 public:
  virtual ~PeerOutput() = default;

  // Bytes for standard output, in order; blocks while the pipe is full. Lines may arrive in pieces.
  virtual void writeStandardOutput(std::string_view bytes) = 0;
  virtual void writeStandardError(std::string_view bytes) = 0;
  // Closes standard output for good; later output is dropped.
  virtual void closeStandardOutput() = 0;
  virtual void ignoreTerminationSignal() = 0;
  // Reads nothing more from standard input, which stays open: the peer's writes back up in the pipe.
  virtual void stopReadingInput() = 0;
  // One line for the stand-in's own log.
  virtual void note(std::string_view text) = 0;
};

}  // namespace stand_in
