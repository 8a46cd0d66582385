// The exit procedure runs exactly once on every end after registration.
#include "platform/process/process_exit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/process/waits.h"
#include "support/child_end.h"

namespace platform {
namespace {

int marker_fd = -1;

void WriteMark() {
  if (write(marker_fd, "X", 1) != 1) _exit(99);
}

void EndAgainWithCode7() {
  WriteMark();
  EndProcess(7);
}

struct Outcome {
  int code = -1;
  std::string marks;
};

// Runs body in a child whose exit procedure writes one mark per run into a pipe.
Outcome RunChild(const std::function<void()>& body, void (*procedure)() = WriteMark) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    marker_fd = fds[1];
    InstallSignalHandlers();
    RegisterExitProcedure(procedure);
    body();
    EndProcess(0);
  }
  close(fds[1]);
  Outcome out;
  out.code = platform_test::WaitForEnd(pid);
  char buf[16];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.marks.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  return out;
}

TEST(ProcessExit, ProcedureRunsOnceOnEveryEnd) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int code;
  };
  const Case cases[] = {
      {"normal end", [] {}, 0},
      {"explicit code", [] { EndProcess(5); }, 5},
      {"SIGTERM during a pause",
       [] {
         kill(getpid(), SIGTERM);
         Delay(Milliseconds(5000));
       },
       kTerminatedExitCode},
      {"SIGINT from outside during a pause",
       [] {
         kill(getpid(), SIGINT);
         Delay(Milliseconds(5000));
       },
       130},
      {"SIGPIPE is ignored",
       [] {
         int p[2];
         if (pipe(p) != 0) _exit(98);
         close(p[0]);
         if (write(p[1], "x", 1) != -1) _exit(97);
         EndProcess(4);
       },
       4},
  };
  for (const Case& c : cases) {
    Outcome out = RunChild(c.body);
    EXPECT_EQ(out.code, c.code) << c.name;
    EXPECT_EQ(out.marks, "X") << c.name;
  }
}

TEST(ProcessExit, EndFromInsideTheProcedureChangesTheCodeOnly) {
  Outcome out = RunChild([] { EndProcess(3); }, EndAgainWithCode7);
  EXPECT_EQ(out.code, 7);
  EXPECT_EQ(out.marks, "X");
}

TEST(ProcessExit, HangupIsNotedNotFatal) {
  Outcome out = RunChild([] {
    kill(getpid(), SIGHUP);
    EndProcess(HangupReceived() ? 9 : 8);
  });
  EXPECT_EQ(out.code, 9);
  EXPECT_EQ(out.marks, "X");
}

TEST(ProcessExit, CleanupsRunAfterTheProcedureLastFirst) {
  Outcome out = RunChild([] {
    AddCleanup([] {
      WriteMark();
      if (write(marker_fd, "1", 1) != 1) _exit(99);
    });
    AddCleanup([] {
      if (write(marker_fd, "2", 1) != 1) _exit(99);
    });
  });
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.marks, "X2X1");
}

}  // namespace
}  // namespace platform
