#pragma once
// The shareable windows as the window inventory lists them: every window, shown or not, without desktop
// elements. The list is read on the blocking pool (the inventory's calls block on the server) and the
// answer given from there. Records without a window number or frame are left out.
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/desktop/shareable_content.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace platform {

class WindowListShareableContent final : public ShareableContent {
 public:
  // Both outlive this object and the pool calls it starts.
  WindowListShareableContent(WindowInventoryQueries& windows, foundation::BlockingExecutor& blocking);
  void query(std::function<void(ShareableContentAnswer)> completion) override;

 private:
  WindowInventoryQueries& windows_;
  foundation::BlockingExecutor& blocking_;
};

// The shareable windows of one list, in its order.
ShareableContentAnswer shareableWindowsOfList(const std::optional<RecordValue>& list);

}  // namespace platform
