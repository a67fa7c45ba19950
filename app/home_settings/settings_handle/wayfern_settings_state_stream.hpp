#pragma once
// One observer's stream of settings states from the settings handle: the state current when it was
// opened first, then every state the handle publishes. Only the newest undelivered state is kept, so a
// slow consumer skips to the latest. Dropping the stream removes it from the handle.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>

#include "app/home_settings/settings_handle/wayfern_settings_state.hpp"
#include "foundation/concurrency/bounded_stream.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class WayfernSettingsHandle;

class WayfernSettingsStateStream {
 public:
  using Sink = foundation::BoundedStream<WayfernSettingsState>;

  WayfernSettingsStateStream(std::shared_ptr<Sink> sink, std::weak_ptr<WayfernSettingsHandle> handle,
                             foundation::Uuid observerID, boost::asio::any_io_executor executor);
  ~WayfernSettingsStateStream();
  WayfernSettingsStateStream(const WayfernSettingsStateStream&) = delete;
  WayfernSettingsStateStream& operator=(const WayfernSettingsStateStream&) = delete;

  // The next state; one call at a time.
  boost::asio::awaitable<std::optional<WayfernSettingsState>> next() { return sink_->next(); }

  const foundation::Uuid& observerID() const { return observerID_; }

 private:
  std::shared_ptr<Sink> sink_;
  std::weak_ptr<WayfernSettingsHandle> handle_;
  foundation::Uuid observerID_;
  boost::asio::any_io_executor executor_;
};

}  // namespace wayfern
