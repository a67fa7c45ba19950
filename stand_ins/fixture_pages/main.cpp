// stand-in-fixture-pages: the fixture web pages for a browser run by hand or by a test of another
// program. Prints "listening <port>", then "request <json>" for each request as it arrives, and serves
// until its standard input ends.
//
//   stand-in-fixture-pages [--pages <dir>] [--port <port>]
//
// Without --pages it serves the committed pages of its source folder. chromium reaches the two site
// names with --host-resolver-rules="MAP site-a.test 127.0.0.1, MAP site-b.test 127.0.0.1".
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/testing/build_paths.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

int main(int argc, char** argv) {
  std::string pages;
  int port = 0;
  for (int index = 1; index + 1 < argc; index += 2) {
    const std::string_view option = argv[index];
    if (option == "--pages") {
      pages = argv[index + 1];
    } else if (option == "--port") {
      port = std::stoi(argv[index + 1]);
    } else {
      std::fprintf(stderr, "unknown option %s\nusage: stand-in-fixture-pages [--pages <dir>] [--port <port>]\n",
                   argv[index]);
      return 2;
    }
  }
  if (argc % 2 == 0 || port < 0 || port > 65535) {
    std::fprintf(stderr, "usage: stand-in-fixture-pages [--pages <dir>] [--port <port>]\n");
    return 2;
  }
  if (pages.empty()) pages = foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES");
  std::mutex output;
  stand_ins::FixturePagesServer server(pages, static_cast<std::uint16_t>(port), [&](const auto& request) {
    const std::lock_guard lock(output);
    std::printf("request %s\n", stand_ins::fixtureRequestLine(request).c_str());
    std::fflush(stdout);
  });
  {
    const std::lock_guard lock(output);
    std::printf("listening %u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
  }
  char buffer[256];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  return 0;
}
