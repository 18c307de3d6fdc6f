// The token scanner under the text, scanset, enumeration and list reads: it
// gathers the bytes of one field up to a stop character, a length limit or the
// end of the message, with optional white-space skipping and quote handling.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "formattedio/scanf/scan_input.h"

namespace CFormattedIo {

// Token flags.
enum TokenFlag : ULONG {
  kTokenSkipWhite = 0x01,      // skip white space in front of the token
  kTokenDiscardRest = 0x02,    // past the limit, drop the rest of the token
  kTokenTerminate = 0x04,      // NUL-terminate a character-array destination
  kTokenQuoted = 0x08,         // store only what stands inside ' or " quotes
  kTokenDropQuotes = 0x10,     // with kTokenQuoted: leave the quotes out
  kTokenWidthIsLimit = 0x20,   // a width without "#" limits the characters, not the storage
  kTokenConsumeStop = 0x40,    // the stop character is consumed, not pushed back
  kTokenStoreStop = 0x80,      // the stop character is stored and consumed
  // After dropping the rest of a token, skip the white space that follows it
  // too (the "%s" token, whose only stop character is the blank).
  kTokenSkipWhiteAfterRest = 0x100,
};

// The bytes that end a token: a set of stop characters, or everything a
// scanset does not accept.
class StopSet {
 public:
  StopSet() = default;  // nothing stops
  // The characters of `chars` stop a token, and so does a NUL byte.
  static StopSet Of(std::string_view chars);
  // Exactly the characters of `chars` (a NUL byte only when they hold one).
  static StopSet Only(std::string_view chars);
  // Every byte that the scanset "[...]" or "[^...]" (up to its first "]")
  // does not accept stops a token, and so does a NUL byte. A byte is accepted
  // exactly when glibc's sscanf("%1[...]") accepts it: chained ranges, a "-"
  // at either end, nothing from an empty set. E_INVALIDARG when the text holds
  // no "[" ... "]".
  [[nodiscard]] static HRESULT FromScanset(std::string_view scanset, StopSet* out);

  bool Stops(char c) const { return bits_.test(static_cast<unsigned char>(c)); }
  bool Empty() const { return bits_.none(); }

 private:
  std::bitset<256> bits_;
};

// Where a token goes: a character array (at least limit + 1 bytes when
// kTokenTerminate is set), a wide string that it is appended to (each byte
// widened as ISO-8859-1), or nowhere.
struct TokenSink {
  char* chars = nullptr;
  std::wstring* wide = nullptr;
};

struct TokenOutcome {
  LONG stored = 0;        // characters stored (the NUL not counted)
  LONG consumed = 0;      // bytes of the token read (skipped white space not counted)
  bool stopped = false;   // a stop character ended it
  char last = 0;          // the stop character, else the last byte consumed
};

// Reads one token. max_len: the most characters the token may have, -1 for no
// limit, 0 reads nothing. A stop character (outside quotes) ends the token and
// is pushed back unless kTokenConsumeStop or kTokenStoreStop; one that is the
// last byte of the message is neither stored nor pushed back, only kept for the
// literal after the token (ScanInput::KeepEndStop). The end of the message
// ends the token too. Returns the status (S_MORE_DATA while the message has
// more bytes) or a failure; *out is filled in both cases.
[[nodiscard]] HRESULT ScanToken(ScanInput& in, LONG max_len, const StopSet& stops, ULONG flags, TokenSink sink,
                                TokenOutcome* out);

}  // namespace CFormattedIo
