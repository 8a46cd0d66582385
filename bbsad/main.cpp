#include "bbsad/ad_sequence.h"
#include "platform/process/process_exit.h"
#include "platform/terminal/fatal_io.h"

int main() {
  // Signals end the show at its next pause, retrace or key wait, with the
  // terminal put back: SIGTERM with 143, SIGHUP (or the terminal gone) with 129.
  platform::InstallSignalHandlers();
  platform::EndInOrderOnAllocationFailure(bbsad::RunAdvertisement);
}
