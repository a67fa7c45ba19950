// `stand-in-desktop-application <report file> <arguments...>`: an application that the desktop's
// launcher starts through a desktop entry. It records the arguments it was started with, one a line and
// then a line "end", into a new file beside the report file that it renames into place, so a reader
// never sees half a report; then it exits. A second start replaces the report.
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: stand-in-desktop-application <report file> <arguments...>\n", stderr);
    return 2;
  }
  const std::string report = argv[1];
  std::string text;
  for (int index = 2; index < argc; ++index) text += std::string(argv[index]) + "\n";
  text += "end\n";
  const std::string partial = report + ".partial";
  const int file = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) {
    std::perror("cannot create the report");
    return 1;
  }
  std::size_t written = 0;
  while (written < text.size()) {
    const auto step = ::write(file, text.data() + written, text.size() - written);
    if (step <= 0) {
      std::perror("cannot write the report");
      return 1;
    }
    written += static_cast<std::size_t>(step);
  }
  if (::close(file) != 0 || std::rename(partial.c_str(), report.c_str()) != 0) {
    std::perror("cannot place the report");
    return 1;
  }
  return 0;
}
