#pragma once
// For the tests of the account client's HTTP users: a session that reaches the account service
// stand-in and trusts its certificate, and an error-reporting queue that has nothing left to run (so
// no report crosses from one test to the next).
#include <memory>

#include "app/account/account_client/api/corvane_url_session.hpp"
#include "app/account/account_client/api/macos_corvane_client_identity.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"

namespace wayfern::testing {

inline std::shared_ptr<CorvaneURLSession> sessionReaching(const stand_ins::AccountServiceStandIn& service,
                                                         CorvaneURLSessionConfiguration configuration = {}) {
  configuration.connectTo = {service.connectTo()};
  configuration.certificateAuthorityFile = stand_ins::AccountServiceStandIn::certificateAuthorityFile();
  return std::make_shared<CorvaneURLSession>(std::move(configuration));
}

// The production identity with the stand-in's web base URL.
inline MacOSCorvaneClientIdentity standInIdentity() {
  MacOSCorvaneClientIdentity identity = MacOSCorvaneClientIdentity::production();
  identity.webBaseURL = stand_ins::AccountServiceStandIn::webBaseURL();
  return identity;
}

inline void waitForIdleReportingQueue() {
  (void)CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(kIdleDeadline);
}

// As a test fixture's first member: its construction waits until earlier reports have run.
struct IdleReportingQueue {
  IdleReportingQueue() { waitForIdleReportingQueue(); }
};

}  // namespace wayfern::testing
