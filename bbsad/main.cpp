#include "bbsad/ad_sequence.h"
#include "platform/process/process_exit.h"

int main() {
  // SIGTERM and SIGHUP end the show at its next wait, with the terminal put back.
  platform::InstallSignalHandlers();
  bbsad::RunAdvertisement();
}
