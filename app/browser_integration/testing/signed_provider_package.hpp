#pragma once
// For tests: a signed package holding the browser program provider.
#include <string>

#include "app/browser_integration/provider_preparation/browser_program_provider_validation.hpp"
#include "app/browser_integration/testing/signed_helper_package.hpp"

namespace wayfern::testing {

class SignedProviderPackage : public SignedHelperPackage {
 public:
  SignedProviderPackage() { addHelper(std::string(kBrowserProgramProviderFileName), identifier()); }

  std::filesystem::path source() const { return helper(std::string(kBrowserProgramProviderFileName)); }
  std::string sourceDigest() const { return digestOf(source()); }
  // Lists `bytes` as the provider.
  void sign(const std::string& bytes, bool hardened) { list(identifier(), bytes, hardened); }

 private:
  static std::string identifier() { return std::string(kBrowserProgramProviderIdentifier); }
};

}  // namespace wayfern::testing
