#pragma once
// Shows a file selected in the file manager and brings the file manager to the front. Main thread;
// fails only with its own failure, throws nothing.
#include <expected>
#include <filesystem>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_finder_reveal_failure.hpp"

namespace wayfern {

class ConversationFinderRevealing {
 public:
  virtual ~ConversationFinderRevealing() = default;
  virtual boost::asio::awaitable<std::expected<void, ConversationFinderRevealFailure>> reveal(
      std::filesystem::path file) = 0;
};

}  // namespace wayfern
