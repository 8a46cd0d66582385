#include "platform/process/process_exit.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

void (*exit_procedure)() = nullptr;
std::vector<std::function<void()>>& Cleanups() {
  static std::vector<std::function<void()>> cleanups;
  return cleanups;
}
bool ending = false;
int exit_code = 0;
volatile sig_atomic_t hangup = 0;
volatile sig_atomic_t terminate = 0;

void OnSignal(int sig) {
  if (sig == SIGHUP) hangup = 1;
  if (sig == SIGTERM || sig == SIGINT || sig == SIGQUIT) terminate = sig;
}

[[noreturn]] void Finish() {
  auto& cleanups = Cleanups();
  while (!cleanups.empty()) {
    auto cleanup = std::move(cleanups.back());
    cleanups.pop_back();
    cleanup();
  }
  fflush(stdout);
  fflush(stderr);
  _exit(exit_code);
}

}  // namespace

void RegisterExitProcedure(void (*procedure)()) {
  exit_procedure = procedure;
}

void AddCleanup(std::function<void()> cleanup) {
  Cleanups().push_back(std::move(cleanup));
}

void EndProcess(int code) {
  exit_code = code;
  if (!ending) {
    ending = true;
    if (auto procedure = exit_procedure) {
      exit_procedure = nullptr;
      procedure();
    }
  }
  Finish();
}

int EndingExitCode() {
  return exit_code;
}

std::string& Reason() {
  static std::string reason;
  return reason;
}

void NoteEndReason(std::string reason) {
  Reason() = std::move(reason);
}

const std::string& EndReason() {
  return Reason();
}

void InstallSignalHandlers() {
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
  return hangup != 0;
}
void ForgetHangup() {
  hangup = 0;
}
bool TerminateReceived() {
  return terminate != 0;
}

void CheckTerminate() {
  // The shell's convention: 128 + the signal (143 for SIGTERM).
  // Once the end has begun, a signal must not cut the exit procedure short.
  if (!terminate || ending) return;
  const char* name = sigabbrev_np(terminate);
  NoteEndReason(std::string("signal SIG") + (name ? name : "?"));
  EndProcess(128 + terminate);
}

}  // namespace platform
