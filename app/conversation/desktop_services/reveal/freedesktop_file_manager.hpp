#pragma once
// The desktop's file manager as the session bus offers it ("org.freedesktop.FileManager1"): shows
// files selected in one of its windows, and names the process that owns the name. Every call waits for
// its answer under the call time-out, without blocking the main context. Main thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include <boost/asio/awaitable.hpp>

typedef struct _GDBusConnection GDBusConnection;

namespace wayfern {

class FreedesktopFileManager {
 public:
  static constexpr const char* kBusName = "org.freedesktop.FileManager1";
  static constexpr std::chrono::milliseconds kCallTimeout{5000};

  // Holds a reference to the connection.
  explicit FreedesktopFileManager(GDBusConnection* bus);
  ~FreedesktopFileManager();
  FreedesktopFileManager(const FreedesktopFileManager&) = delete;
  FreedesktopFileManager& operator=(const FreedesktopFileManager&) = delete;

  // ShowItems for the one file (the bus may start a file manager that is installed but not running);
  // false when no file manager answered.
  boost::asio::awaitable<bool> showItems(const std::filesystem::path& file);
  // The process owning the name now; nothing when no one does or the bus cannot say.
  boost::asio::awaitable<std::optional<std::int32_t>> ownerProcessID();

 private:
  GDBusConnection* bus_;
};

}  // namespace wayfern
