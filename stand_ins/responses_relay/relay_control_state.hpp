#pragma once
// The stand-in's control state: the relay's three credential families (maker credential with its
// two-step rotation, VodiDUD credential, selected service), judged by the relay's own rules for each
// command line, so that the supervisor and the VodiDUD model service meet the channel they will meet
// in the real relay. Media recoveries are judged only as far as the stand-in knows them: it records no
// media rejections, so a begin is never admitted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stand_in_relay {

struct RelayControlAcknowledgement {
  std::uint64_t id = 0;
  std::uint64_t epoch = 0;
  bool accepted = false;
  std::string code;

  // One compact line with its line feed, members in the relay's order.
  std::string line() const;
};

class RelayControlState {
 public:
  // The acknowledgement of one command line (without its line feed), or nothing for a bad line: one
  // that is not a command at all ends the channel without an answer.
  std::optional<RelayControlAcknowledgement> apply(std::string_view line);
  // The channel ended: every credential is dropped and every later command refused.
  void close();

  // What the state holds now, as one JSON object (for tests).
  std::string describe() const;

 private:
  bool closed_ = false;
  std::uint64_t lastID_ = 0;
  std::uint64_t corvaneEpoch_ = 0;
  std::string corvaneToken_;
  std::uint64_t pendingEpoch_ = 0;
  std::string pendingToken_;
  std::uint64_t vodiDUDEpoch_ = 0;
  std::string vodiDUDToken_;
  std::string vodiDUDAccount_;
  std::string vodiDUDCredentialRevision_;
  std::uint64_t serviceEpoch_ = 0;
  std::string service_ = "corvane";
};

}  // namespace stand_in_relay
