#pragma once
// For the binding file's and store's tests: a binding file in a fresh temporary Application Support,
// with ways to place bytes there, read them back and count the store's writes.
#include <atomic>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

#include "app/companion/bindings/thread_window_binding_file.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::testing {

class BindingFileFixture {
 protected:
  std::filesystem::path fileURL() const {
    return root_.path() / "Corvane Talvo" / "Windowing" / "thread-window-bindings-v1.json";
  }
  ThreadWindowBindingFile bindingFile() const { return ThreadWindowBindingFile(fileURL()); }
  // The real file, counting each write it is asked for.
  ThreadWindowBindingFile countingWrites(std::atomic<int>& writes) const {
    return ThreadWindowBindingFile(
        fileURL(), [&writes](const std::filesystem::path& path, std::string_view bytes,
                             const foundation::AtomicWriteOptions& options) {
          ++writes;
          return foundation::writeFileAtomically(path, bytes, options);
        });
  }

  void placeBindingFile(std::string_view bytes) const { foundation::testing::writeTestFile(fileURL(), bytes); }
  std::string storedBytes() const { return foundation::testing::readTestFile(fileURL()); }
  // How many entries the binding file's folder holds.
  std::size_t entriesBeside() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(fileURL().parent_path()), {}));
  }

  foundation::testing::TemporaryDirectory root_;
};

}  // namespace wayfern::testing
