
#include "bbsad/ad_sequence.h"
#include "platform/process/command_line.h"
#include "platform/process/process_exit.h"
#include "platform/terminal/fatal_io.h"

namespace {

constexpr const char* kUsage =
    "usage: bbsad\n"
    "\n"
    "The BBS's animated advertisement, shown on the terminal it runs in: a drawn\n"
    "80x25 screen fades in through the palette, the BBS's particulars and slogans\n"
    "slide into place, a key fades it to a banner that stays on the top three rows.\n"
    "It takes no arguments and reads or writes no files. Without a terminal it\n"
    "says so and ends with code 1, unless keys are piped into standard input.\n"
    "\n"
    "Environment:\n"
    "  NO_COLOR  when set and not empty, a monochrome screen\n"
    "  TERM      linux: the console's own palette sequences; other terminals are\n"
    "            asked whether they take palette changes\n"
    "\n"
    "Exit codes: 0 a key ended the show; 1 no terminal; 129 the terminal hung up;\n"
    "143 SIGTERM; 255 Ctrl-C.\n"
    "\n"
    "The manual: man bbsad\n";

}  // namespace

int main(int argc, char** argv) {
  int helpCode = 0;
  if (platform::AnswerHelp(argc, argv, kUsage, helpCode)) return helpCode;
  // Signals end the show at its next pause, retrace or key wait, with the
  // terminal put back: SIGTERM with 143, SIGHUP (or the terminal gone) with 129.
  platform::InstallSignalHandlers();
  platform::EndInOrderOnAllocationFailure(bbsad::RunAdvertisement);
}
