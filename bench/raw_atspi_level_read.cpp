#include "bench/raw_atspi_level_read.hpp"

#include <cstdlib>
#include <iostream>
#include <map>

namespace wayfern::bench {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
// As the client: as many calls in flight, extents relative to the window, the roles it reads apart.
constexpr std::size_t kCallsInFlight = 256;
constexpr std::uint32_t kScreenCoordinates = 0;
constexpr std::uint32_t kWindowCoordinates = 1;
// As the client, a GTK 3 toplevel of at least this many elements has them measured on the screen.
constexpr std::size_t kLeastScreenMeasured = 32;
constexpr std::uint32_t kRoleMenu = 33;
constexpr std::uint32_t kRolePasswordText = 40;
constexpr std::uint32_t kRolePopupMenu = 41;

[[noreturn]] void rawReadFailed(const std::string& what) {
  std::cerr << "raw AT-SPI read: " << what << "\n";
  std::abort();
}

bool isPopupRole(std::uint32_t role) { return role == kRoleMenu || role == kRolePopupMenu; }

// ChildCount from the reply of a GetAll of the accessible's properties: its dictionary's entries are
// stepped over until that one.
std::optional<std::int32_t> childCountOf(const RawDbusMessage& reply) {
  RawDbusReader reader(reply.body);
  const auto length = reader.uint32();
  reader.align(8);
  const auto end = reader.offset() + length;
  while (reader.offset() < end) {
    reader.align(8);
    const auto name = reader.string();
    const auto type = reader.signature();
    if (name == "ChildCount" && type == "i") return static_cast<std::int32_t>(reader.uint32());
    reader.skip(type);
  }
  return std::nullopt;
}

}  // namespace

// The calls of one batch, each asked once per read of a level (the client keeps a level's replies for all
// its batches), sent with at most kCallsInFlight unanswered.
class RawAtspiLevelRead::Batch {
 public:
  void request(Call call) {
    std::string key = call.path + '\n' + call.interface + '\n' + call.member + '\n';
    key.append(call.body.bytes().begin(), call.body.bytes().end());
    const auto [asked, first] = asked_.emplace(std::move(key), Asked{round_, calls_.size()});
    if (first) {
      calls_.push_back(std::move(call));
      return;
    }
    // Asked already in this batch for another reason: its reply is read for this one's too.
    if (asked->second.round != round_ || call.decode == Decode::nothing) return;
    auto& pending = calls_[asked->second.position];
    if (pending.decode == Decode::nothing) {
      pending.decode = call.decode;
      pending.element = call.element;
    }
  }

  // Sends the calls, and hands the replies that must be read to `onReply` (call, reply).
  template <class OnReply>
  std::size_t collect(RawDbusConnection& connection, const std::string& peer, OnReply&& onReply) {
    const auto calls = std::move(calls_);
    calls_.clear();
    ++round_;
    if (calls.empty()) return 0;
    std::size_t next = 0;
    std::size_t answered = 0;
    std::uint32_t firstSerial = 0;
    RawDbusMessage reply;
    while (answered < calls.size()) {
      while (next < calls.size() && next - answered < kCallsInFlight) {
        const auto& call = calls[next];
        const auto serial = connection.send(peer, call.path, call.interface, call.member, call.body);
        if (next == 0) firstSerial = serial;
        ++next;
      }
      if (!connection.receive(reply, 10000)) rawReadFailed(peer + " answered nothing for 10 s");
      if (reply.type != RawDbusType::methodReturn && reply.type != RawDbusType::error) continue;
      // The connection's serials follow one another: the reply's tells its call.
      const auto index = static_cast<std::size_t>(reply.replySerial - firstSerial);
      if (reply.replySerial < firstSerial || index >= next) continue;
      ++answered;
      if (calls[index].decode != Decode::nothing && reply.type == RawDbusType::methodReturn) onReply(calls[index], reply);
    }
    return calls.size();
  }

 private:
  struct Asked {
    std::size_t round;
    std::size_t position;
  };
  std::vector<Call> calls_;
  std::unordered_map<std::string, Asked> asked_;
  std::size_t round_ = 0;
};

RawAtspiLevelRead::RawAtspiLevelRead(const std::string& accessibilityBusAddress, std::string peer, std::string windowPath)
    : connection_(accessibilityBusAddress), peer_(std::move(peer)), window_(std::move(windowPath)) {
  // The client asks the toolkit once how its texts read to their end.
  RawDbusBody body;
  body.string("org.a11y.atspi.Application").string("Version");
  const auto reply = connection_.call(peer_, kRootPath, kProperties, "Get", body);
  RawDbusReader reader(reply.body);
  const auto type = reader.signature();
  const auto version = type == "s" ? reader.string() : std::string();
  if (version.starts_with("3.")) {
    textEnd_ = -1;
  } else if (version.starts_with("4.")) {
    textEnd_ = 0x7fffffff;
  } else {
    rawReadFailed("a toolkit of version \"" + version + "\", whose texts the client reads by their length (not mirrored here)");
  }
}

std::optional<std::string> RawAtspiLevelRead::popupOf(const Element& element) const {
  const auto found = facts_.find(element.path);
  if (found != facts_.end() && isPopupRole(found->second.role)) return element.path;
  return element.parentPopup;
}

void RawAtspiLevelRead::requestDependent(Batch& batch, const Element& element, std::size_t index) const {
  const auto found = facts_.find(element.path);
  if (found == facts_.end()) return;
  const auto& facts = found->second;
  if (facts.text) {
    if (facts.role != kRolePasswordText) {
      RawDbusBody range;
      range.int32(0).int32(textEnd_);
      batch.request({element.path, "org.a11y.atspi.Text", "GetText", range, Decode::nothing, index});
    }
  } else if (facts.value) {
    batch.request({element.path, kProperties, "GetAll", RawDbusBody().string("org.a11y.atspi.Value"), Decode::nothing, index});
  }
  const auto placeOf = [&](const std::string& path) {
    batch.request({path, kProperties, "GetAll", RawDbusBody().string(kAccessible), Decode::nothing, index});
    batch.request({path, kComponent, "GetExtents", RawDbusBody().uint32(kWindowCoordinates), Decode::nothing, index});
  };
  placeOf(window_);
  if (const auto popup = popupOf(element)) placeOf(*popup);
}

// The extents of one toplevel's elements as the client asks them on the screen: a few samples both ways
// before, their positions both ways after; in window coordinates where they are few.
void RawAtspiLevelRead::requestOnScreen(Batch& batch, const std::vector<Element>& level,
                                        const std::vector<std::size_t>& indices) const {
  const auto extents = [&](std::size_t index, const char* member, std::uint32_t coordinates) {
    batch.request({level[index].path, kComponent, member, RawDbusBody().uint32(coordinates), Decode::nothing, index});
  };
  if (indices.size() < kLeastScreenMeasured) {
    for (const auto index : indices) extents(index, "GetExtents", kWindowCoordinates);
    return;
  }
  const std::size_t samples[] = {indices[0], indices[1], indices[indices.size() / 2], indices.back()};
  for (const auto sample : samples) extents(sample, "GetExtents", kWindowCoordinates);
  for (const auto index : indices) extents(index, "GetExtents", kScreenCoordinates);
  for (const auto sample : samples) {
    extents(sample, "GetPosition", kScreenCoordinates);
    extents(sample, "GetPosition", kWindowCoordinates);
  }
}

RawAtspiLevelRead::Read RawAtspiLevelRead::read() {
  Read read;
  std::vector<Element> level{{window_, std::nullopt}};
  while (!level.empty()) {
    Batch batch;
    std::vector<std::vector<std::string>> children(level.size());
    std::vector<std::optional<std::int32_t>> childCounts(level.size());
    const auto onReply = [&](const Call& call, const RawDbusMessage& reply) {
      RawDbusReader reader(reply.body);
      switch (call.decode) {
        case Decode::role: facts_[call.path].role = reader.uint32(); break;
        case Decode::interfaces: {
          const auto length = reader.uint32();
          const auto end = reader.offset() + length;
          auto& facts = facts_[call.path];
          while (reader.offset() < end) {
            const auto name = reader.string();
            facts.text |= name == "org.a11y.atspi.Text";
            facts.value |= name == "org.a11y.atspi.Value";
          }
          break;
        }
        case Decode::childCount: childCounts[call.element] = childCountOf(reply); break;
        case Decode::children: {
          const auto length = reader.uint32();
          reader.align(8);
          const auto end = reader.offset() + length;
          while (reader.offset() < end) {
            reader.align(8);
            reader.string();  // the peer: the application's own
            auto path = reader.string();
            if (path != kNullPath) children[call.element].push_back(std::move(path));
          }
          break;
        }
        case Decode::nothing: break;
      }
    };

    std::vector<std::size_t> later;
    // The elements of each toplevel measured on the screen, as the client measures those of a GTK 3
    // toplevel it knows: by the toplevel's path.
    std::map<std::string, std::vector<std::size_t>> onScreen;
    for (std::size_t index = 0; index < level.size(); ++index) {
      const auto& path = level[index].path;
      const bool knowsFacts = facts_.contains(path);
      if (knowsFacts) {
        requestDependent(batch, level[index], index);
      } else {
        later.push_back(index);
        batch.request({path, kAccessible, "GetRole", {}, Decode::role, index});
        batch.request({path, kAccessible, "GetInterfaces", {}, Decode::interfaces, index});
      }
      batch.request({path, kAccessible, "GetState", {}, Decode::nothing, index});
      const bool hadChildren = hadChildren_[path];
      batch.request({path, kProperties, "GetAll", RawDbusBody().string(kAccessible),
                     hadChildren ? Decode::nothing : Decode::childCount, index});
      if (hadChildren) batch.request({path, kAccessible, "GetChildren", {}, Decode::children, index});
      const auto toplevel = popupOf(level[index]).value_or(window_);
      if (textEnd_ == -1 && knowsFacts && toplevel != path) {
        onScreen[toplevel].push_back(index);
      } else {
        batch.request({path, kComponent, "GetExtents", RawDbusBody().uint32(kWindowCoordinates), Decode::nothing, index});
      }
    }
    for (const auto& [toplevel, indices] : onScreen) requestOnScreen(batch, level, indices);
    read.calls += batch.collect(connection_, peer_, onReply);

    for (const auto index : later) requestDependent(batch, level[index], index);
    for (std::size_t index = 0; index < level.size(); ++index) {
      if (!childCounts[index]) continue;
      hadChildren_[level[index].path] = *childCounts[index] != 0;
      if (*childCounts[index] != 0) {
        batch.request({level[index].path, kAccessible, "GetChildren", {}, Decode::children, index});
      }
    }
    read.calls += batch.collect(connection_, peer_, onReply);

    read.elements += level.size();
    std::vector<Element> next;
    for (std::size_t index = 0; index < level.size(); ++index) {
      const auto popup = popupOf(level[index]);
      for (auto& child : children[index]) next.push_back({std::move(child), popup});
    }
    level = std::move(next);
  }
  return read;
}

}  // namespace wayfern::bench
