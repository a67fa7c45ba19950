#pragma once
// For display tests: the screen, or a part of it, as a PNG file for a person to look at. X11's dump of
// the root window converted by netpbm, programs `./dev deps` installs. The file's name reaches the shell
// as an argument, never as script text.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.hpp"

extern char** environ;

namespace platform::testing {

struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
};

struct ScreenPictureCommand {
  std::string program;
  std::vector<std::string> arguments;
};

// What writes the picture to `file` on the display of the environment it runs in; it exits 0 once the
// file is written.
inline ScreenPictureCommand screenPictureCommand(const std::filesystem::path& file,
                                                 std::optional<ScreenArea> area = std::nullopt) {
  // The dump and the image stay beside the picture only until it is written.
  std::string script =
      "/usr/bin/xwd -root -silent -out \"$1.xwd\" && /usr/bin/xwdtopnm \"$1.xwd\" >\"$1.pnm\" 2>/dev/null";
  if (area) script += " && /usr/bin/pnmcut -left $2 -top $3 -width $4 -height $5 \"$1.pnm\" >\"$1.cut\" && mv \"$1.cut\" \"$1.pnm\"";
  script += " && /usr/bin/pnmtopng \"$1.pnm\" >\"$1\" 2>/dev/null; status=$?; rm -f \"$1.xwd\" \"$1.pnm\" \"$1.cut\"; exit $status";
  ScreenPictureCommand command{"/bin/sh", {"-c", script, "screen-picture", file.string()}};
  if (area) {
    for (const int value : {area->x, area->y, area->width, area->height}) command.arguments.push_back(std::to_string(value));
  }
  return command;
}

// Writes the picture on this process's display (its DISPLAY) and waits for it; whether it was written.
inline bool saveScreenPicture(const std::filesystem::path& file, std::optional<ScreenArea> area = std::nullopt) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
  const auto command = screenPictureCommand(file, area);
  auto child = ChildProcess::spawn(command.program, command.arguments, environment);
  if (!child) return false;
  const auto ended = child->waitForExit(std::chrono::seconds(30));
  return ended && *ended && **ended == ChildTermination{ChildTermination::Kind::exited, 0};
}

}  // namespace platform::testing
