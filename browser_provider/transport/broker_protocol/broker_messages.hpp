#pragma once
// The five messages of the broker socket, one frame each: the client's hello and requests, the broker's
// ready, progress and response. Encoders write every key the protocol names; the decoders are the
// tests each side applies to what it reads. Requests of one connection alternate with their responses.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// The first frame of a connection. The nonce is the secret that admits a client: never log it.
struct BrokerHello {
  std::string nonce;
  std::string clientID;
  friend bool operator==(const BrokerHello&, const BrokerHello&) = default;
};

struct BrokerReady {
  std::string clientID;
  std::string brokerGeneration;
  friend bool operator==(const BrokerReady&, const BrokerReady&) = default;
};

struct BrokerRequest {
  std::string clientID;
  std::string requestID;
  std::string operation;
  foundation::JsonObject arguments;
  // Read by every operation but connections.list; whether it is well formed is the operation's test.
  std::optional<BrowserProgramJSONValue> target;
  friend bool operator==(const BrokerRequest&, const BrokerRequest&) = default;
};

// Written during connection.call only, once the call went out to the host.
struct BrokerProgress {
  std::string clientID;
  std::string requestID;
  friend bool operator==(const BrokerProgress&, const BrokerProgress&) = default;
};

struct BrokerResponse {
  std::string clientID;
  std::string requestID;
  // The result when "ok" is true, the failure object when it is false.
  struct Result {
    BrowserProgramJSONValue value;
    friend bool operator==(const Result&, const Result&) = default;
  };
  struct Failure {
    foundation::JsonObject object;
    friend bool operator==(const Failure&, const Failure&) = default;
  };
  std::variant<Result, Failure> outcome;
  friend bool operator==(const BrokerResponse&, const BrokerResponse&) = default;
};

BrowserProgramJSONValue toJSON(const BrokerHello& hello);
BrowserProgramJSONValue toJSON(const BrokerReady& ready);
BrowserProgramJSONValue toJSON(const BrokerRequest& request);
BrowserProgramJSONValue toJSON(const BrokerProgress& progress);
// Takes the response: a large result is moved into the frame, not copied.
BrowserProgramJSONValue toJSON(BrokerResponse response);
// A successful response whose result is JSON text checked elsewhere, put in as it is: the response's text
// is `head`, the result's text, then `tail`, so a large result is written where it lies.
struct BrokerResponseFrame {
  std::string head;
  static constexpr std::string_view tail = "}";
};
BrokerResponseFrame brokerResponseAround(std::string_view clientID, std::string_view requestID);

// The broker's test of a hello: an object of kind "broker:hello", protocol version the string "1", a
// nonce equal to `brokerNonce` (compared in constant time, so the time taken tells nothing of how much of
// a guess was right) and a client id that is a bounded identifier. Nothing otherwise: the broker closes
// the connection without an answer.
std::optional<BrokerHello> acceptBrokerHello(const foundation::Json& frame, std::string_view brokerNonce);

// The envelope tests of a request on the connection of `clientID`: kind, protocol version, the same
// client id, bounded request id and operation, an object "arguments". A refusal ("broker request
// invalid") ends the connection without a response.
std::expected<BrokerRequest, BrowserProgramFailure> decodeBrokerRequest(const foundation::Json& frame,
                                                                        std::string_view clientID);

// The client's reading of the broker's frames: kind, protocol version and key types. Nothing for a frame
// that is not that message; whether the ids are the ones expected is the reader's test.
std::optional<BrokerReady> decodeBrokerReady(const foundation::Json& frame);
std::optional<BrokerProgress> decodeBrokerProgress(const foundation::Json& frame);
std::optional<BrokerResponse> decodeBrokerResponse(const foundation::Json& frame);

}  // namespace browser_provider
