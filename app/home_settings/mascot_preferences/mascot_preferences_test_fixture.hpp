#pragma once
// For the mascot preference tests: the real settings handle and store over a settings file in a
// temporary data home, the store's context run only when the test lets it, and every settings file
// the store wrote, in order.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"

namespace wayfern::testing {

class MascotPreferencesFixture : public ::testing::Test, protected SettingsFileFixture {
 protected:
  // `failWrite`: fails the write it is given the index of (counting from 0) when it answers true.
  WayfernSettingsAccess settingsAccess(std::function<bool(int)> failWrite = {}) {
    foundation::AtomicFileWriter writer = [this, failWrite](const std::filesystem::path& path, std::string_view bytes,
                                                            const foundation::AtomicWriteOptions& options)
        -> std::expected<void, foundation::AtomicWriteFailure> {
      const int index = writeAttempts_++;
      if (failWrite && failWrite(index)) {
        return std::unexpected(foundation::AtomicWriteFailure{foundation::AtomicWriteFailure::Stage::atomicReplaceFailed,
                                                              EIO, path});
      }
      writtenFiles_.push_back(foundation::readJson(bytes).value());
      return foundation::writeFileAtomically(path, bytes, options);
    };
    auto store = std::make_shared<MacOSWayfernSettingsStore>(storeIo_.get_executor(), SettingsFile(settingsPath(), writer),
                                                             std::make_shared<ConversationHistoryDeletedThreads>());
    handle_ = WayfernSettingsHandle::create(io_.get_executor(), store, [](const SettingsStoreFailure&) {});
    return WayfernSettingsAccess::available(handle_);
  }

  // Runs what is ready on the main context and in the store until neither has anything left. Each round
  // restarts both: a context that ran out of work meanwhile (a spawned task keeps none) runs again.
  void settle() {
    for (;;) {
      io_.restart();
      storeIo_.restart();
      if (io_.poll() + storeIo_.poll() == 0) return;
    }
  }
  // Runs the main context alone: a write handed to the store waits there.
  void runMainOnly() {
    io_.restart();
    io_.poll();
  }

  void await(boost::asio::awaitable<void> operation) {
    auto done = boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future);
    settle();
    done.get();
  }

  // A member of the stored values, as the file has it now.
  foundation::Json storedValue(std::string_view key) const { return *storedDocument().find("values")->find(key); }
  std::uint64_t storedRevision() const {
    return static_cast<std::uint64_t>(*storedDocument().find("revision")->find("rawValue")->ifInteger());
  }
  // The values member of every file the store wrote, in order.
  std::vector<foundation::Json> writtenValues(std::string_view key) const {
    std::vector<foundation::Json> values;
    for (const auto& file : writtenFiles_) values.push_back(*file.find("values")->find(key));
    return values;
  }

  // The store's context goes last: the main context's shutdown destroys coroutines that still hold the store.
  boost::asio::io_context storeIo_;
  boost::asio::io_context io_;
  std::shared_ptr<WayfernSettingsHandle> handle_;
  std::vector<foundation::Json> writtenFiles_;
  int writeAttempts_ = 0;
};

}  // namespace wayfern::testing
