#pragma once
// What the worker process sets up about itself: signals, limits and descriptors.
#include <expected>

namespace program_runtime {

// The broken-pipe signal back at its default action, no core files (a core would hold the programs,
// screenshots and accessibility texts), and every descriptor but standard input, output and error closed.
void prepareWorkerProcess();

// Allows the next cell 11 more seconds of CPU time (whole seconds used so far, plus 11) through the soft
// CPU limit; the default action of the limit's signal then ends the process. False when the usage or
// the limit cannot be read, the hard limit is lower, or the limit cannot be set.
bool installCellCpuLimit();

// The whole process's CPU time limited to `seconds`, soft and hard alike, so the kernel ends it with
// SIGKILL once it has used them (no signal it could catch first). The error number when the limit
// cannot be set.
std::expected<void, int> limitCpuSeconds(unsigned seconds);

}  // namespace program_runtime
