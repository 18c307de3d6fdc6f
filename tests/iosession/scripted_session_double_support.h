// CScriptedSession: the generic session over a scripted low-level I/O. The
// operations CIoSession leaves abstract move bytes through a
// CScriptedLowLevelIo (exact bytes, END flags, read statuses) and record the
// timeout calls; the status poller counts the polls. Free of GoogleTest, so
// that fuzz targets may use it too.
#pragma once

#include <string>
#include <vector>

#include "contracts/i_instr_error_poller.h"
#include "contracts/keep_timeout.h"
#include "iosession/io_session.h"
#include "scripted_low_level_io_support.h"

namespace iosession_test {

using formattedio_test::CScriptedLowLevelIo;

class CCountingPoller final : public IInstrErrorPoller {
 public:
  HRESULT PollInstrumentErrors() override {
    ++polls;
    return result;
  }
  int polls = 0;
  HRESULT result = S_OK;
};

class CScriptedSession final : public CIoSession {
 public:
  CScriptedLowLevelIo io;
  // "GetTimeout", "SetTimeout(500)" in order.
  std::vector<std::string> timeout_calls;
  LONG timeout = 2000;

  HRESULT ReadStatusByte(SHORT* status_byte) override;
  HRESULT Clear() override;
  HRESULT SetTimeout(LONG milliseconds) override;
  HRESULT GetTimeout(LONG* milliseconds) override;
  HRESULT SetTerminationCharacter(BYTE character) override;
  HRESULT GetTerminationCharacter(BYTE* character) override;
  HRESULT SetTerminationCharacterEnabled(bool enabled) override;
  HRESULT GetTerminationCharacterEnabled(bool* enabled) override;
  HRESULT LockResource(LONG access_mode, LONG timeout, const std::wstring& requested_key,
                       std::wstring* access_key) override;
  HRESULT UnlockResource() override;
  HRESULT SetSendEndEnabled(bool enabled) override;
  HRESULT GetSendEndEnabled(bool* enabled) override;

#define VQ_SCRIPTED_NO_POLL_FORM(Name, Params, Args, PollWhen) \
  HRESULT Name Params override { return io.Name Args; }
#define VQ_SCRIPTED_NO_POLL_FAMILY(Family, Forms) Forms(VQ_SCRIPTED_NO_POLL_FORM, Family##NoPoll)
  VQ_LOW_LEVEL_IO_POLLED_FAMILIES(VQ_SCRIPTED_NO_POLL_FAMILY)
#undef VQ_SCRIPTED_NO_POLL_FAMILY
#undef VQ_SCRIPTED_NO_POLL_FORM
};

}  // namespace iosession_test
