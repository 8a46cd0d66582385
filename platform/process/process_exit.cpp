#include "platform/process/process_exit.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/process/process_state.h"
#include "platform/process/signal_flags.h"

namespace platform {
namespace {

void OnSignal(int sig) {
  if (sig == SIGHUP) Signals().hangup = 1;
  if (sig == SIGTERM || sig == SIGINT || sig == SIGQUIT) Signals().terminate = sig;
  // The flag is set first: a wait the byte wakes finds it.
  int saved = errno;
  if (Signals().wake_write >= 0) {
    ssize_t written = write(Signals().wake_write, "s", 1);
    (void)written;  // a full pipe already wakes the wait
  }
  errno = saved;
}

[[noreturn]] void Finish() {
  auto& cleanups = TheProcess().cleanups;
  while (!cleanups.empty()) {
    auto cleanup = std::move(cleanups.back());
    cleanups.pop_back();
    cleanup();
  }
  fflush(stdout);
  fflush(stderr);
  _exit(TheProcess().exit_code);
}

}  // namespace

void RegisterExitProcedure(void (*procedure)()) {
  TheProcess().exit_procedure = procedure;
}

void AddCleanup(std::function<void()> cleanup) {
  TheProcess().cleanups.push_back(std::move(cleanup));
}

void AtProcessExit(void (*function)()) {
  std::vector<void (*)()>& registered = TheProcess().at_exit;
  if (std::find(registered.begin(), registered.end(), function) != registered.end()) return;
  registered.push_back(function);
  atexit(function);
}

void EndProcess(int code) {
  ProcessState& process = TheProcess();
  process.exit_code = code;
  if (!process.ending) {
    process.ending = true;
    if (auto procedure = process.exit_procedure) {
      process.exit_procedure = nullptr;
      procedure();
    }
  }
  Finish();
}

int EndingExitCode() {
  return TheProcess().exit_code;
}

void NoteEndReason(std::string reason) {
  TheProcess().end_reason = std::move(reason);
}

const std::string& EndReason() {
  return TheProcess().end_reason;
}

void InstallSignalHandlers() {
  SignalFlags& flags = Signals();
  int wake[2];
  if (flags.wake_read < 0 && pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
    flags.wake_write = wake[1];
    flags.wake_read = wake[0];
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait must wake up and look
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // An interrupt or quit sent from outside ends in the same order, never mid-write.
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGQUIT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool HangupReceived() {
  return Signals().hangup != 0;
}
void ForgetHangup() {
  Signals().hangup = 0;
}
void SetHangupExplanation(bool (*explains)()) {
  TheProcess().hangup_explanation = explains;
}
bool LineHangupReceived() {
  if (!HangupReceived()) return false;
  bool (*explains)() = TheProcess().hangup_explanation;
  return !(explains && explains());
}
bool TerminateReceived() {
  return Signals().terminate != 0;
}

void CheckTerminate() {
  // The shell's convention: 128 + the signal (143 for SIGTERM).
  // Once the end has begun, a signal must not cut the exit procedure short.
  int sig = Signals().terminate;
  if (!sig || TheProcess().ending) return;
  const char* name = sigabbrev_np(sig);
  NoteEndReason(std::string("signal SIG") + (name ? name : "?"));
  EndProcess(128 + sig);
}

}  // namespace platform
