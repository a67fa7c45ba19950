#pragma once
// The engine's output on the program's real descriptors: blocking writes in order, a closed or broken
// output dropped (and noted once), notes appended to the stand-in's log.
#include <mutex>
#include <string_view>

#include "stand_ins/app_server/input_events.hpp"
#include "stand_ins/app_server/peer_output.hpp"
#include "stand_ins/app_server/stand_in_files.hpp"

namespace stand_in {

void ignoreSignal(int signalNumber);

class DescriptorOutput final : public PeerOutput {
 public:
  DescriptorOutput(int standardOutput, int standardError, const AppendOnlyFile& log, InputGate& input);

  void writeStandardOutput(std::string_view bytes) override;
  void writeStandardError(std::string_view bytes) override;
  void closeStandardOutput() override;
  void ignoreTerminationSignal() override;
  void stopReadingInput() override;
  void note(std::string_view text) override;

 private:
  enum class State { open, failed, closed };

  int standardOutput_;
  int standardError_;
  const AppendOnlyFile& log_;
  InputGate& input_;
  // Whole writes to standard output, from the engine and from paced floods, one at a time.
  std::mutex outputMutex_;
  State state_ = State::open;
  bool droppedOutputNoted_ = false;
};

}  // namespace stand_in
