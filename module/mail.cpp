#include "module/mail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "door/text_utils.h"
#include "module/module_state.h"
#include "platform/process/dos_files.h"
#include "platform/process/retry.h"
#include "platform/terminal/fatal_io.h"

namespace module {

using namespace door;

namespace {

std::string Line(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text + "\r\n";
}

// Takes back the bytes of a message that went in only in part, so the host
// game never reads a cut message with the next one run onto it. Only when no
// one appended behind it: their message is whole and stays.
void CutBack(int fd, ssize_t written) {
  off_t end = lseek(fd, 0, SEEK_CUR);
  struct stat st {};
  if (end < written || fstat(fd, &st) != 0 || st.st_size != end) return;
  platform::RetryOnEintr([&] { return ftruncate(fd, end - written); });
}

}  // namespace

std::string NumberText(int32_t value) {
  return IntToText(value);
}

std::string MailMessage(const std::string& handle, const std::string& text) {
  std::string rule = "-";
  for (int i = 0; i < 37; ++i) rule += "=-";
  return Line("`0" + handle + "`2 Sent The Vandrel against you!") + Line("`0" + rule + "`2") +
         Line("`2" + text) + Line("");
}

std::string MailFileName(int32_t record) {
  return "Mail" + NumberText(record) + ".Dat";
}

platform::UniqueFd OpenMailFile(int32_t record) {
  std::string name = MailFileName(record);
  // Never through a link: anyone who may write in the game directory could
  // otherwise have a node append to, or create, any file it may write.
  platform::UniqueFd fd(open(platform::DosPath(name).c_str(),
                             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                             0666));
  if (fd.Get() < 0) platform::FatalOpenError(errno, platform::FileOp::kCreate, name);
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
    platform::FatalIoError(platform::kAccessDenied, name);
  return fd;
}

void AppendMail(platform::UniqueFd fd, const std::string& text) {
  ModuleState& m = TheModule();
  std::string name = MailFileName(m.TargetIndex);
  std::string message = MailMessage(m.PlayerHandle, text);
  // One write of the whole message with O_APPEND: two nodes writing to the same
  // victim at once cannot interleave their lines.
  ssize_t n =
      platform::RetryOnEintr([&] { return write(fd.Get(), message.data(), message.size()); });
  if (n < 0) platform::FatalFileError(errno, platform::FileOp::kWrite, name);
  if (static_cast<size_t>(n) != message.size()) {
    CutBack(fd.Get(), n);
    platform::FatalIoError(platform::kDiskWriteError, name);
  }
  if (fd.Close() != 0) platform::FatalFileError(errno, platform::FileOp::kClose, name);
}

void SendMail(const std::string& text) {
  AppendMail(OpenMailFile(TheModule().TargetIndex), text);
}

}  // namespace module
