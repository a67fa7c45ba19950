#include "app/home_settings/settings_handle/wayfern_settings_state_stream.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "app/home_settings/settings_handle/wayfern_settings_handle.hpp"

namespace wayfern {

WayfernSettingsStateStream::WayfernSettingsStateStream(std::shared_ptr<Sink> sink,
                                                       std::weak_ptr<WayfernSettingsHandle> handle,
                                                       foundation::Uuid observerID,
                                                       boost::asio::any_io_executor executor)
    : sink_(std::move(sink)), handle_(std::move(handle)), observerID_(observerID), executor_(std::move(executor)) {}

WayfernSettingsStateStream::~WayfernSettingsStateStream() {
  // The removal holds the handle weakly, so an ending stream never keeps it alive.
  boost::asio::co_spawn(
      executor_,
      [handle = handle_, observerID = observerID_]() -> boost::asio::awaitable<void> {
        if (auto alive = handle.lock()) co_await alive->removeStateObserver(observerID);
      },
      boost::asio::detached);
}

}  // namespace wayfern
