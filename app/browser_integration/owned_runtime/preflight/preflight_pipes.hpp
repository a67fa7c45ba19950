#pragma once
// The three pipes of one preflight run: the child's standard input, output and error.
#include <expected>
#include <optional>

#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {

// Our ends (the input's write end, the read ends of the others) and the child's ends, until the child
// has its copies. Every end is close-on-exec: the child gets its own as its standard streams.
struct PreflightPipes {
  foundation::UniqueDescriptor inputRead, inputWrite, outputRead, outputWrite, errorRead, errorWrite;
};

// The error number when a pipe cannot be made.
std::expected<PreflightPipes, int> makePreflightPipes();

// Makes our three ends non-blocking, and a write to an input whose reader has gone fail with EPIPE
// instead of raising SIGPIPE; the error number of the first step that fails.
std::optional<int> configurePreflightPipes(const PreflightPipes& pipes);

// Closes every end still open, ignoring any failure to close.
void closePreflightPipes(PreflightPipes& pipes);

}  // namespace wayfern
