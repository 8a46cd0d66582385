#include "platform/line/telnet_filter.h"

#include <stddef.h>  // libtelnet's header needs size_t first
// clang-format off
#include <libtelnet.h>
// clang-format on

#include <cstring>
#include <new>

namespace platform {
namespace {

// What the door does: it echoes, it needs no go-ahead either way, and its data
// is 8-bit already. Every other option is refused by the library.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetFilter::TelnetFilter() {
  telnet_ = telnet_init(kOptions, &TelnetFilter::OnEvent, 0, this);
  if (!telnet_) throw std::bad_alloc();
}

TelnetFilter::~TelnetFilter() {
  telnet_free(telnet_);
}

void TelnetFilter::Start() {
  // The Q method keeps its state per option: an offer is made once, and the
  // client's agreement (or a repeat of one it made already) needs no answer.
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
}

std::string TelnetFilter::TakeReplies() {
  std::string out;
  out.swap(replies_);
  return out;
}

void TelnetFilter::Receive(const uint8_t* data, size_t size, std::string& out) {
  received_ = &out;
  telnet_recv(telnet_, reinterpret_cast<const char*>(data), size);
  received_ = nullptr;
}

void TelnetFilter::Send(const uint8_t* data, size_t size, std::string& out) {
  // Data needs only its IAC doubled (nothing is ever compressed): done here, not
  // through the library's event for every byte the door queues.
  for (size_t i = 0; i < size; ++i) {
    out.push_back(static_cast<char>(data[i]));
    if (data[i] == TELNET_IAC) out.push_back(static_cast<char>(TELNET_IAC));
  }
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
      // Data is sent without the library: what it sends is the protocol's own.
      filter->replies_.append(event->data.buffer, event->data.size);
      break;
    default:
      // Commands, the outcome of negotiations, subnegotiations and parser
      // complaints change nothing for the door.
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
