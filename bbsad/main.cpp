#include "bbsad/ad_sequence.h"

int main() {
  bbsad::RunAdvertisement();
}
