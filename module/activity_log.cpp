#include "module/activity_log.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "module/module_state.h"
#include "platform/process/process_exit.h"
#include "platform/process/retry.h"
#include "platform/terminal/console_report.h"

namespace module {

namespace {

// Names come from the host game's files: control bytes must not reach the
// sysop's terminal when the log is read there.
std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    auto code = static_cast<uint8_t>(c);
    if (code < 32 || code == 127) c = '?';
  }
  return out;
}

std::string Now() {
  time_t now = time(nullptr);
  tm local{};
  char text[32] = "?";
  if (localtime_r(&now, &local)) strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void LogEnd() {
  const std::string& reason = platform::EndReason();
  LogActivity("end, code " + std::to_string(platform::EndingExitCode()) + ": " +
              (reason.empty() ? "ended" : reason));
}

}  // namespace

std::string ActivityLine(const std::string& when, const std::string& node,
                         const std::string& player, const std::string& event) {
  return when + " node " + (node.empty() ? "?" : Printable(node)) + " player " +
         (player.empty() ? "?" : Printable(player)) + ": " + Printable(event);
}

void StartActivityLog() {
  ModuleState& m = TheModule();
  if (m.ActivityLogStarted) return;
  m.ActivityLogStarted = true;
  const char* path = std::getenv("VANDREL_LOG");
  if (!path || !*path) return;
  m.ActivityLogFd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (m.ActivityLogFd < 0) {
    platform::ConsoleReport(std::string("VANDREL_LOG: cannot open ") + path + ": " +
                            std::strerror(errno));
    return;
  }
  // Cleanups run after the exit procedure, so the code is the final one.
  platform::AddCleanup(LogEnd);
}

void LogActivity(const std::string& event) {
  const ModuleState& m = TheModule();
  if (m.ActivityLogFd < 0) return;
  std::string line = ActivityLine(Now(), m.NodeNumber, m.PlayerHandle, event) + "\n";
  // One write: O_APPEND puts each whole line at the end, whoever else writes.
  platform::RetryOnEintr([&] { return write(m.ActivityLogFd, line.data(), line.size()); });
}

}  // namespace module
