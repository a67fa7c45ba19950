#pragma once
// The floor of a level-by-level read of a window: the very calls the AT-SPI client makes for the
// inspected attributes (bench/accessibility_tree_bench.cpp), to the same objects, in the same batches
// and with as many in flight, written on a raw D-Bus connection, with the replies only counted and
// nothing read from them beyond what finds the children. What the client spends beyond this is its own.
//
// Like the client, it keeps across reads what does not change for an object (its role and interfaces,
// whether it had children) and asks those only of objects it has not met.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/raw_dbus_connection.hpp"

namespace wayfern::bench {

class RawAtspiLevelRead {
 public:
  RawAtspiLevelRead(const std::string& accessibilityBusAddress, std::string peer, std::string windowPath);

  struct Read {
    std::size_t elements = 0;
    std::size_t calls = 0;
  };
  Read read();

 private:
  struct Facts {
    std::uint32_t role = 0;
    bool text = false;
    bool value = false;
  };
  struct Element {
    std::string path;
    // The nearest menu at or above it, which the client reads as the popup it shows on.
    std::optional<std::string> parentPopup;
  };
  enum class Decode { nothing, role, interfaces, childCount, children };
  struct Call {
    std::string path;
    std::string interface;
    std::string member;
    RawDbusBody body;
    Decode decode = Decode::nothing;
    std::size_t element = 0;
  };

  class Batch;
  std::optional<std::string> popupOf(const Element& element) const;
  void requestDependent(Batch& batch, const Element& element, std::size_t index) const;
  void requestOnScreen(Batch& batch, const std::vector<Element>& level, const std::vector<std::size_t>& indices) const;

  RawDbusConnection connection_;
  std::string peer_;
  std::string window_;
  std::int32_t textEnd_ = 0;
  std::unordered_map<std::string, Facts> facts_;
  std::unordered_map<std::string, bool> hadChildren_;
};

}  // namespace wayfern::bench
