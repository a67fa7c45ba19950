#pragma once
// Turns the edits of a history search field into history loads: each edit restarts a 250 ms delay, and
// only a pause that long loads the history for the term (an empty or blank term: the unfiltered history).
// Main thread only; the pending load ends with the object.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "app/conversation/history_list/home_view_model.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class HomeHistorySearch {
 public:
  static constexpr std::chrono::milliseconds kDebounce{250};

  // `clock` outlives the object; `archived` is the list the searches run over.
  HomeHistorySearch(std::shared_ptr<HomeViewModel> model, foundation::Clock& clock,
                    boost::asio::any_io_executor mainExecutor, bool archived);

  void termChanged(std::string term);

 private:
  static boost::asio::awaitable<void> loadAfterPause(std::shared_ptr<HomeViewModel> model, foundation::Clock& clock,
                                                     std::string term, bool archived);

  const std::shared_ptr<HomeViewModel> model_;
  foundation::Clock& clock_;
  const boost::asio::any_io_executor mainExecutor_;
  const bool archived_;
  std::optional<foundation::OwnedTask<void>> pending_;
};

}  // namespace wayfern
