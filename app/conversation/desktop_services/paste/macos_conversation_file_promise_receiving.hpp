#pragma once
// Files another program writes only when asked (a drag's file promises), and the output of one
// delivered promised file. The X11 clipboard and drops carry no promises, so the Linux pasteboard
// never finds a receiver; the reception stays for desktops that offer them.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

namespace wayfern {

struct MacOSConversationPromiseOutput {
  std::optional<std::filesystem::path> url;  // the delivered file
  std::optional<int> errorCode;

  static MacOSConversationPromiseOutput timeout() { return {std::nullopt, 60}; }
  static MacOSConversationPromiseOutput cancellation() { return {std::nullopt, 89}; }
  friend bool operator==(const MacOSConversationPromiseOutput&, const MacOSConversationPromiseOutput&) = default;
};

class MacOSConversationFilePromiseReceiving {
 public:
  // Called once per delivered file with its path, or with the error of a file that failed.
  using Reader = std::function<void(std::optional<std::filesystem::path> file, std::optional<int> errorCode)>;

  virtual ~MacOSConversationFilePromiseReceiving() = default;
  virtual std::vector<std::string> fileNames() const = 0;
  // Asks the promising program to write its files into `destination`; `reader` runs on `queue`.
  virtual void receivePromisedFiles(std::filesystem::path destination, boost::asio::any_io_executor queue,
                                    Reader reader) = 0;
};

}  // namespace wayfern
