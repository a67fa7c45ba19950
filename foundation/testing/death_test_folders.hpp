#pragma once
// For a death test of GoogleTest's "threadsafe" style: its child runs the test again from the start,
// fixture included, and dies without removing the temporary folders it made on the way. While one of
// these lives, TMPDIR names a folder of its own, so the child, started with this environment, makes its
// folders in there, and they go with it in the test's process. Declare it right before the
// EXPECT_DEATH.
#include "foundation/testing/scoped_environment_variable.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace foundation::testing {

class DeathTestFolders {
 private:
  TemporaryDirectory folder_;
  ScopedEnvironmentVariable temporary_{"TMPDIR", folder_.path().string()};
};

}  // namespace foundation::testing
