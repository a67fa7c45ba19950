#pragma once
// HomeAccountAvatar: the signed-in user's picture in the toolbar, 20 by 20 and hidden from
// accessibility. Without an address, or with one that is not "https" with a host, it is the placeholder
// symbol and nothing is loaded; otherwise the picture is fetched (bounded in bytes and time) while the
// placeholder shows at 0.45 opacity, then fills the frame, or the placeholder comes back fully opaque
// when the fetch or the decoding failed. The fetch ends with this object. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "foundation/concurrency/owned_task.hpp"
#include "platform/http/http_transfer_request.hpp"

typedef struct _GtkWidget GtkWidget;

namespace platform::http {
class HttpMulti;
}

namespace wayfern {

// Where avatar pictures are fetched: the multi (which outlives every avatar) and the client's choices.
struct HomeAccountAvatarFetching {
  platform::http::HttpMulti* multi = nullptr;
  platform::http::HttpClientProfile profile = {};
};

class HomeAccountAvatar {
 public:
  enum class Phase { placeholder, loading, loaded, failed };
  static constexpr int kSize = 20;
  static constexpr double kLoadingOpacity = 0.45;
  static constexpr std::size_t kPictureByteLimit = 2 * 1024 * 1024;

  // `url` is the profile's validated address; no fetching: the placeholder.
  HomeAccountAvatar(std::optional<std::string> url, const std::optional<HomeAccountAvatarFetching>& fetching);
  ~HomeAccountAvatar();
  HomeAccountAvatar(const HomeAccountAvatar&) = delete;
  HomeAccountAvatar& operator=(const HomeAccountAvatar&) = delete;

  GtkWidget* widget() const { return frame_; }
  Phase phase() const { return state_->phase; }

 private:
  struct State {
    Phase phase = Phase::placeholder;
    GtkWidget* frame = nullptr;
  };
  static void show(State& state, Phase phase, GtkWidget* content);

  GtkWidget* frame_ = nullptr;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::optional<foundation::OwnedTask<void>> fetch_;
};

}  // namespace wayfern
