// CScriptedLowLevelIo: an ILowLevelIo that plays back a script of reply chunks
// and records what is written.
//
// Each chunk ends the way its status says: S_MORE_DATA (the raw read's count
// was reached, the message goes on), S_TERM_CHAR (the chunk's last byte is the
// termination character), S_OK (END: the message ended) or a failure, returned
// by the read that reaches it. A read asks for `count` bytes: it gets at most
// the rest of the front chunk, and when it does not take all of it the read
// ends with S_MORE_DATA (its count reached). With the termination-character
// switch off, a S_TERM_CHAR chunk does not end a read: it goes on into the
// next chunk, as a real read would. A read with nothing scripted fails with
// kScriptExhausted, as a real read would time out waiting for a message that
// never comes.
//
// Writes are recorded with the send-END and termination-character switches as
// they stood; a write can be scripted to fail or to send fewer bytes.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "contracts/i_low_level_io.h"

namespace formattedio_test {

inline constexpr HRESULT kScriptExhausted = MakeHResult(0x80040FFEu);

class CScriptedLowLevelIo final : public ILowLevelIo {
 public:
  struct Chunk {
    std::string bytes;
    HRESULT status;
  };
  struct WriteRecord {
    std::string bytes;
    bool send_end;
    bool term_char;
  };
  struct ReadRecord {
    LONG count;      // bytes asked for
    bool term_char;  // the termination-character switch during the read
    LONG timeout;
  };

  // One chunk that ends the way `status` says.
  void AddChunk(std::string bytes, HRESULT status);
  // A whole message delivered by raw reads of at most `chunk` bytes at a time;
  // its last read ends with `end` (S_OK: END; S_TERM_CHAR: the termination
  // character, which is then the message's last byte).
  void AddMessage(const std::string& bytes, size_t chunk = 1u << 20, HRESULT end = S_OK);
  // Bytes as a transport whose messages end only at the termination character
  // (a socket) delivers them with the switch on: every line feed ends a raw
  // read (S_TERM_CHAR), and no raw read brings more than `chunk` bytes.
  void AddStream(const std::string& bytes, size_t chunk = 1u << 20);
  void AddFailure(HRESULT hr) { AddChunk("", hr); }
  bool ScriptDone() const { return chunks_.empty(); }
  size_t PendingBytes() const;
  const std::deque<Chunk>& Pending() const { return chunks_; }

  // The next write fails with hr (nothing is recorded).
  void FailNextWrite(HRESULT hr) { write_failures_.push_back(hr); }
  // The next write reports only `sent` bytes taken.
  void ShortNextWrite(LONG sent) { short_writes_.push_back(sent); }

  std::vector<WriteRecord> writes;
  std::vector<ReadRecord> reads;  // every raw read, string reads included
  int reads_past_script = 0;
  // Called at the start of every raw read: a test may let time pass there,
  // or script what arrives meanwhile.
  std::function<void()> before_read;
  bool term_char_enabled = true;
  bool send_end_enabled = true;
  int switch_changes = 0;
  // Whether InputWaiting answers: input is waiting when the front chunk is
  // not a failure. Otherwise it cannot tell, as the interface allows.
  bool tells_waiting = false;
  int waiting_asks = 0;

  HRESULT SetTerminationCharacterEnabled(bool enabled) override;
  HRESULT GetTerminationCharacterEnabled(bool* enabled) override;
  HRESULT SetSendEndEnabled(bool enabled) override;
  HRESULT GetSendEndEnabled(bool* enabled) override;

  HRESULT LowLevelRead(SAFEARRAY** array, LONG count, LONG timeout) override;
  HRESULT LowLevelRead(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelReadNoPoll(SAFEARRAY** array, LONG count, LONG timeout) override;
  HRESULT LowLevelReadNoPoll(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelReadString(BSTR* text, LONG count, LONG timeout) override;
  HRESULT LowLevelReadString(std::wstring* text, LONG count, LONG timeout) override;
  HRESULT LowLevelReadStringNoPoll(BSTR* text, LONG count, LONG timeout) override;
  HRESULT LowLevelReadStringNoPoll(std::wstring* text, LONG count, LONG timeout) override;
  HRESULT LowLevelWrite(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWrite(const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteNoPoll(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteNoPoll(const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteString(BSTR text, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteString(const std::wstring& text, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteStringNoPoll(BSTR text, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteStringNoPoll(const std::wstring& text, LONG* ret_count, LONG timeout) override;
  HRESULT InputWaiting(bool* waiting) override;

 private:
  // Plays back up to count bytes into *out.
  HRESULT Play(LONG count, LONG timeout, std::string* out);

  std::deque<Chunk> chunks_;
  std::deque<HRESULT> write_failures_;
  std::deque<LONG> short_writes_;
};

}  // namespace formattedio_test
