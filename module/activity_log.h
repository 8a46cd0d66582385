#pragma once
// The sysop's activity log, off by default. With VANDREL_LOG=PATH each event is
// appended to PATH as one line, "YYYY-MM-DD HH:MM:SS node N player NAME: event",
// in a single write, so the nodes of a BBS can share one file.
#include <string>

namespace module {

// Opens the log named by VANDREL_LOG (once) and arranges that the end of the
// process, whatever it is, is logged with its exit code and reason. A log that
// cannot be opened is reported on the local console; the call goes on without it.
void StartActivityLog();
// Appends one event for the node and player known so far.
void LogActivity(const std::string& event);
// The line for an event (without its line end): names made safe to show.
std::string ActivityLine(const std::string& when, const std::string& node,
                         const std::string& player, const std::string& event);

}  // namespace module
