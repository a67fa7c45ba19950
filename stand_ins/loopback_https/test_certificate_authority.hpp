#pragma once
// The files of the test certificate authority the build generates (cmake/TestCertificateAuthority.cmake).
#include <string>

#include "foundation/testing/build_paths.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace stand_ins {

inline std::string testCaFile(const char* name) {
  return foundation::testing::buildPath("CT_TEST_CA_DIR") + "/" + name;
}
// The authority's certificate, which clients under test trust.
inline std::string testCaCertificate() { return testCaFile("ca.pem"); }
// The certificate and key the HTTPS stand-ins present (loopback names and the VodiDUD host names).
inline TlsIdentity testServerIdentity() { return {testCaFile("server.pem"), testCaFile("server.key")}; }

}  // namespace stand_ins
