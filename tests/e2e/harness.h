#pragma once
// End-to-end harness: real programs on pseudo-terminals, read through emulated
// screens as a person would see them (the runner is the test kit's).
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "support/pty.h"
#include "support/pty_program.h"
#include "support/temp_dir.h"
#include "support/vt_screen.h"

namespace e2e {

using platform_test::OpenPty;
using platform_test::Pty;
using platform_test::TempDir;
using platform_test::VtScreen;
using Program = platform_test::PtyProgram;
using ProgramOptions = platform_test::PtyProgramOptions;

// Environment that runs a program on a clock factor times as fast (faketime);
// empty when faketime is not installed.
std::vector<std::pair<std::string, std::string>> FasterClock(int factor);

using platform_test::FileExists;
using platform_test::ReadFile;
using platform_test::WriteFile;

// The number after `field` ("VmRSS:", "voluntary_ctxt_switches:") in the
// process's /proc status; -1 when the process or the field is not there.
long ProcStatusNumber(pid_t pid, const std::string& field);

}  // namespace e2e
