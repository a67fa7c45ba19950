#pragma once
// A model-service peer for image uploads that misbehave while the request body arrives: over HTTPS on
// the loopback interface (the test authority's certificate) it reads each request's head and then the
// scripted number of body bytes, and then either resets the connection or stops reading and holds it
// open until the peer goes. The answers of well-behaved uploads come from `MakerModelServiceStandIn`.
#include <cstdint>
#include <memory>

namespace stand_ins {

class ImageUploadPeer {
 public:
  enum class Behaviour {
    resetAfterBodyBytes,  // a TCP reset once that many body bytes arrived
    stopReading,          // no more reading once that many body bytes arrived; the sender stalls
  };

  ImageUploadPeer(Behaviour behaviour, std::int64_t bodyBytes);
  ~ImageUploadPeer();
  ImageUploadPeer(const ImageUploadPeer&) = delete;
  ImageUploadPeer& operator=(const ImageUploadPeer&) = delete;

  std::uint16_t port() const;
  // Request heads received so far.
  int headsReceived() const;
  // Body bytes read, over all requests.
  std::int64_t bodyBytesRead() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace stand_ins
