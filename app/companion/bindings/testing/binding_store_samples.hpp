#pragma once
// For the binding store's tests: more fixed identifiers and times beside the binding records' samples.
#include "app/companion/model/binding/testing/binding_test_samples.hpp"

namespace wayfern::binding_samples {

inline const ThreadWindowBindingID kBindingC{uuid("C0000000-0000-4000-8000-00000000000C")};
inline const ThreadWindowBindingID kBindingD{uuid("D0000000-0000-4000-8000-00000000000D")};
// A hundred seconds after kCapturedAt.
inline const ThreadWindowBindingTime kLater = microsecondsSince1970(1798675300000000);

}  // namespace wayfern::binding_samples
