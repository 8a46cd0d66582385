#pragma once
// The one way the process ends: the registered exit procedure runs exactly once,
// then the platform puts the terminal and the line back, then the process exits.
// SIGHUP, SIGTERM, SIGINT and SIGQUIT are caught and acted on at the next wait
// of the event loop, never mid-write.
#include <functional>
#include <string>

namespace platform {

inline constexpr int kTerminatedExitCode = 143;  // the usual code of an end by SIGTERM

// The program's exit procedure; registering again replaces it.
void RegisterExitProcedure(void (*procedure)());
// Platform restorers (terminal modes, palette, the line), run after the exit
// procedure, last added first.
void AddCleanup(std::function<void()> cleanup);
// Runs `function` when the program returns from main or calls exit(3) (EndProcess
// does not); a function given twice runs once.
void AtProcessExit(void (*function)());
// Ends the process. Called again from inside the exit procedure, it only changes
// the exit code and finishes the end.
[[noreturn]] void EndProcess(int code);
// The code the process is ending with (for cleanups that report it).
int EndingExitCode();
// Why the process ends, in a few words (for the sysop's log); the last note wins.
void NoteEndReason(std::string reason);
// "" when no end noted a reason.
const std::string& EndReason();

// Catches SIGHUP, SIGTERM, SIGINT and SIGQUIT; ignores SIGPIPE.
void InstallSignalHandlers();
bool HangupReceived();
// The SIGHUP seen was explained by something other than the line (the operator's
// terminal went away): it no longer counts as a hang-up.
void ForgetHangup();
// Who can explain a SIGHUP by something other than the caller's line (the
// operator's terminal going away) registers here; explaining it forgets it.
void SetHangupExplanation(bool (*explains)());
// A SIGHUP came that nothing else explains: the caller's line hung up.
bool LineHangupReceived();
bool TerminateReceived();
// Ends the process with 128 + the signal when SIGTERM, SIGINT or SIGQUIT has
// arrived; the event loop calls it at every wait, the key wait at every pass.
void CheckTerminate();

}  // namespace platform
