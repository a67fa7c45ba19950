// stand-in-lifecycle-parent: a process of the owned browser runtime as the lifecycle helper meets it,
// its parent on pipes.
//
//   stand-in-lifecycle-parent serve --helper PATH --root R --session S --generation G --trust T
//                                   --timeout-ms N [--answers FILE] [--socket-uuid U]
//   stand-in-lifecycle-parent guard --helper PATH --socket PATH --generation G --trust T --timeout-ms N
//
// It reports on standard output, one JSON object a line: {"helperPid": id} once the helper started,
// {"helper": line} for each line the helper
// writes, {"registered": socket} once a serving helper is recorded in the registry, and at the end
// {"exit": status, "stderr": text} or {"signal": number, "stderr": text}.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "stand_ins/lifecycle_parent/parent_modes.hpp"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    if (!arguments.empty() && arguments[0] == "serve") return stand_in_lifecycle_parent::runServeParent(arguments);
    if (!arguments.empty() && arguments[0] == "guard") return stand_in_lifecycle_parent::runGuardParent(arguments);
    std::fprintf(stderr, "stand-in-lifecycle-parent: the first argument is serve or guard\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stand-in-lifecycle-parent: %s\n", error.what());
  }
  return 2;
}
