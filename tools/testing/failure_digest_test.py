#!/usr/bin/env python3
"""What the failure digest says of a ctest log with a failed assertion, a hang and a passed test."""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent

LOG = """\
Start testing: Jan 01 22:58 UTC
----------------------------------------------------------
1/3 Testing: area.Passing
1/3 Test: area.Passing
Output:
----------------------------------------------------------
/src/a_test.cpp:10: Failure
this line is in a passed test's output
<end of output>
Test time =   0.10 sec
----------------------------------------------------------
Test Passed.
"area.Passing" end time: Jan 01 22:58 UTC
----------------------------------------------------------
2/3 Testing: area.Asserting
2/3 Test: area.Asserting
Output:
----------------------------------------------------------
[ RUN      ] Suite.Exits
/src/dir/launch_test.cpp:226: Failure
Value of: status
  Actual: false
Expected: true
still running after SIGTERM:
[  FAILED  ] Suite.Exits (10012 ms)
[  FAILED  ] Suite.Exits
<end of output>
Test time =  10.20 sec
----------------------------------------------------------
Test Failed.
"area.Asserting" end time: Jan 01 22:58 UTC
----------------------------------------------------------
3/3 Testing: area.Hanging
3/3 Test: area.Hanging
Output:
----------------------------------------------------------
[ RUN      ] Suite.Waits
waiting for the window
<end of output>
Test time = 600.00 sec
----------------------------------------------------------
Test Failed.
"area.Hanging" end time: Jan 01 23:08 UTC
"""


class FailureDigestTest(unittest.TestCase):
    def test_names_each_failed_test_with_its_first_assertion_or_last_words(self):
        with tempfile.TemporaryDirectory() as build:
            logs = pathlib.Path(build, "Testing", "Temporary")
            logs.mkdir(parents=True)
            (logs / "LastTest.log").write_text(LOG)
            printed = subprocess.run([sys.executable, "-B", str(HERE / "failure_digest.py"), build],
                                     capture_output=True, text=True, check=True).stdout
        self.assertEqual(printed.splitlines(), [
            "failed: area.Asserting (Suite.Exits)",
            "  launch_test.cpp:226: Value of: status | Actual: false | Expected: true",
            "failed: area.Hanging",
            "  [ RUN      ] Suite.Waits",
            "  waiting for the window",
        ])

    def test_a_build_without_a_test_log_prints_nothing(self):
        with tempfile.TemporaryDirectory() as build:
            printed = subprocess.run([sys.executable, "-B", str(HERE / "failure_digest.py"), build],
                                     capture_output=True, text=True, check=True).stdout
        self.assertEqual(printed, "")


if __name__ == "__main__":
    unittest.main()
