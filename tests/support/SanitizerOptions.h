#pragma once

namespace qvtest {

// The sanitizer options every test program runs with (tests/support/SanitizerOptions.cpp), so a `ctest` run by
// hand checks what CI checks. Called by the test main before anything starts: hands the same options to the
// programs a test starts (the program, the daemon, helpers), unless the environment already names its own.
void exportSanitizerOptions();

} // namespace qvtest
