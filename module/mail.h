#pragma once
// Messages to a victim in the host game's mail file "Mail<record>.Dat", written
// with the host's backtick colour codes (`0, `2, `%).
#include <cstdint>
#include <string>

// Decimal, a leading "-" for negatives, no separators.
std::string NumberText(int32_t value);
// The four lines of one message, each ended by CR LF.
std::string MailMessage(const std::string& handle, const std::string& text);
std::string MailFileName(int32_t record);
// Appends one message to the mail file of TargetIndex; failures are fatal.
void SendMail(const std::string& text);
