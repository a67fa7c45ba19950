#include "platform/file_close_watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "foundation/testing/temporary_directory.hpp"

namespace platform {
namespace {

bool readable(const FileCloseWatch& watch) {
  pollfd events{watch.descriptor(), POLLIN, 0};
  return ::poll(&events, 1, 0) == 1;
}

TEST(FileCloseWatchTest, AClosedRemovedOrRenamedFileWakesTheWatcherUntilItForgets) {
  const foundation::testing::TemporaryDirectory directory;
  const auto file = directory.path() / "owner.lock";
  struct Change {
    const char* name;
    void (*make)(const std::filesystem::path&);
  };
  const Change changes[] = {
      {"a descriptor closed", [](const std::filesystem::path& path) { ::close(::open(path.c_str(), O_RDONLY)); }},
      {"removed", [](const std::filesystem::path& path) { std::filesystem::remove(path); }},
      {"renamed", [](const std::filesystem::path& path) { std::filesystem::rename(path, path.string() + ".old"); }},
  };
  for (const auto& [name, make] : changes) {
    SCOPED_TRACE(name);
    std::ofstream(file).close();
    auto watch = FileCloseWatch::open(file);
    ASSERT_TRUE(watch);
    EXPECT_FALSE(readable(*watch));
    make(file);
    EXPECT_TRUE(readable(*watch));
    watch->forget();
    EXPECT_FALSE(readable(*watch));
  }
  EXPECT_FALSE(FileCloseWatch::open(directory.path() / "missing.lock")) << "nothing to watch";
}

}  // namespace
}  // namespace platform
