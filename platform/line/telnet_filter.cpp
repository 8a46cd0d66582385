#include "platform/line/telnet_filter.h"

#include <stddef.h>  // libtelnet's header needs size_t first
// clang-format off
#include <libtelnet.h>
// clang-format on

#include <cstring>
#include <new>

namespace platform {
namespace {

// Proxy mode keeps libtelnet from answering negotiations; the table is only
// its end marker.
const telnet_telopt_t kNoOptions[] = {{-1, 0, 0}};

}  // namespace

TelnetFilter::TelnetFilter() {
  telnet_ = telnet_init(kNoOptions, &TelnetFilter::OnEvent, TELNET_FLAG_PROXY, this);
  if (!telnet_) throw std::bad_alloc();
}

TelnetFilter::~TelnetFilter() {
  telnet_free(telnet_);
}

void TelnetFilter::Receive(const uint8_t* data, size_t size, std::string& out) {
  received_ = &out;
  telnet_recv(telnet_, reinterpret_cast<const char*>(data), size);
  received_ = nullptr;
}

void TelnetFilter::Send(const uint8_t* data, size_t size, std::string& out) {
  sent_ = &out;
  telnet_send(telnet_, reinterpret_cast<const char*>(data), size);
  sent_ = nullptr;
}

void TelnetFilter::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto* filter = static_cast<TelnetFilter*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      if (filter->received_ && !filter->in_long_subnegotiation_)
        filter->FoldLineEnds(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_WARNING:
      // The one complaint that leaves a subnegotiation half read (the event
      // carries no usable error code, only where it came from).
      if (event->error.func && std::strcmp(event->error.func, "_buffer_byte") == 0)
        filter->in_long_subnegotiation_ = true;
      break;
    case TELNET_EV_IAC:
      if (event->iac.cmd == TELNET_SE) filter->in_long_subnegotiation_ = false;
      break;
    case TELNET_EV_SEND:
      if (filter->sent_) filter->sent_->append(event->data.buffer, event->data.size);
      break;
    default:
      // Commands, negotiations, subnegotiations and parser complaints: the
      // BBS has settled the options, so none of it concerns the door.
      break;
  }
}

void TelnetFilter::FoldLineEnds(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    char ch = data[i];
    if (after_cr_ && (ch == '\0' || ch == '\n')) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = ch == '\r';
    received_->push_back(ch);
  }
}

}  // namespace platform
