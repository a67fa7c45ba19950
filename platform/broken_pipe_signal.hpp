#pragma once
// Linux has no per-descriptor way to keep a write to a pipe whose reader has gone from raising SIGPIPE.
// Programs ignore the signal process-wide instead, so such a write fails with EPIPE and the writer
// reports it. Call it at program start; calling it again does nothing more.
namespace platform {

void ignoreBrokenPipeSignal() noexcept;

}  // namespace platform
