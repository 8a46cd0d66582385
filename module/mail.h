#pragma once
// Messages to a victim in the host game's mail file "Mail<record>.Dat", written
// with the host's backtick colour codes (`0, `2, `%).
#include <cstdint>
#include <string>

#include "platform/process/unique_fd.h"

namespace module {

// Decimal, a leading "-" for negatives, no separators.
std::string NumberText(int32_t value);
// The four lines of one message, each ended by CR LF.
std::string MailMessage(const std::string& handle, const std::string& text);
std::string MailFileName(int32_t record);
// Opens the mail file of a record for appending, creating it; a link or
// anything but a regular file in its place is refused. Failures are fatal.
platform::UniqueFd OpenMailFile(int32_t record);
// Appends one message to the mail file of TargetIndex, open as fd, and closes
// it; failures are fatal.
void AppendMail(platform::UniqueFd fd, const std::string& text);
// Both in one.
void SendMail(const std::string& text);

}  // namespace module
