#pragma once
// The telnet layer of a `telnet:` line, as a telnet server: Start offers to echo
// and to suppress go-ahead (so a plain client types in character mode), and the
// client's requests are answered by the Q method, refusing what the door does not
// do; a client that agreed already (a BBS negotiated first) sees no change, and
// nothing ever loops. Received commands and subnegotiations are dropped, CR NUL
// and CR LF become one CR (also when split across reads); 0xFF sent is doubled.
#include <cstddef>
#include <cstdint>
#include <string>

struct telnet_t;
union telnet_event_t;

namespace platform {

class TelnetFilter {
 public:
  TelnetFilter();
  ~TelnetFilter();
  TelnetFilter(const TelnetFilter&) = delete;
  TelnetFilter& operator=(const TelnetFilter&) = delete;

  // Queues the server's offers as replies.
  void Start();
  // Appends the caller's data carried in the received bytes to out; answers to
  // the client's negotiation wait in the replies.
  void Receive(const uint8_t* data, size_t size, std::string& out);
  // The bytes the protocol itself must send (offers, answers), taken once.
  std::string TakeReplies();
  // Appends the bytes to put on the line for data to out.
  void Send(const uint8_t* data, size_t size, std::string& out);

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void FoldLineEnds(const char* data, size_t size);

  telnet_t* telnet_ = nullptr;
  std::string* received_ = nullptr;  // the sink of the Receive in progress
  std::string replies_;
  bool after_cr_ = false;
  // A subnegotiation too long for the library's buffer: the library goes back
  // to data, so the rest of it, up to IAC SE, is dropped here.
  bool in_long_subnegotiation_ = false;
};

}  // namespace platform
