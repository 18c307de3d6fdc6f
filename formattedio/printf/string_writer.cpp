/*
 * Appends everything written to a wide string: each write overload ends in the byte Write, which
 * widens the bytes onto target_. Read, unget and buffer-size calls return E_NOTIMPL, and flushing
 * succeeds without doing anything. This lets the printf engine format into a std::wstring through
 * the buffer interface.
 */
#include <cstring>
#include <string_view>

#include "formattedio/printf/printf_engine.h"
#include "platform/text_encoding.h"

namespace CFormattedIo {

HRESULT CCStringWriter::GetChar(char*) { return E_NOTIMPL; }
HRESULT CCStringWriter::Read(BSTR*, LONG, bool) { return E_NOTIMPL; }
HRESULT CCStringWriter::Read(SAFEARRAY**, LONG, bool) { return E_NOTIMPL; }
HRESULT CCStringWriter::Read(char*, LONG, LONG*, bool) { return E_NOTIMPL; }
HRESULT CCStringWriter::Read(BYTE*, LONG, LONG*, bool) { return E_NOTIMPL; }
HRESULT CCStringWriter::UngetChar() { return E_NOTIMPL; }
HRESULT CCStringWriter::ReadDirect(BYTE*, LONG, LONG*, bool) { return E_NOTIMPL; }
HRESULT CCStringWriter::FlushRead() { return E_NOTIMPL; }
// Nothing is held back, so a flush request has nothing to do.
HRESULT CCStringWriter::FlushWrite(bool) { return S_OK; }
HRESULT CCStringWriter::SetBufferSize(LONG, LONG) { return E_NOTIMPL; }
HRESULT CCStringWriter::GetReadBufferSize(LONG*) { return E_NOTIMPL; }
HRESULT CCStringWriter::GetWriteBufferSize(LONG*) { return E_NOTIMPL; }

HRESULT CCStringWriter::PutChar(char c, bool flush) {
  const BYTE byte = static_cast<BYTE>(c);
  return Write(&byte, 1, nullptr, flush);
}

HRESULT CCStringWriter::Write(BSTR text, LONG* pRetCount, bool flush) {
  // The BSTR is narrowed and then widened back, and the count reported is the narrow byte count.
  const std::string bytes = WideToNarrow(BstrView(text));
  return Write(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<LONG>(bytes.size()), pRetCount,
               flush);
}

HRESULT CCStringWriter::Write(SAFEARRAY* psa, LONG count, LONG* pRetCount, bool flush) {
  VARTYPE vt = VT_EMPTY;
  LONG lower = 0;
  LONG upper = -1;
  if (!psa || SafeArrayGetDim(psa) != 1 || FAILED(SafeArrayGetVartype(psa, &vt)) || vt != VT_UI1 ||
      FAILED(SafeArrayGetLBound(psa, 1, &lower)) || FAILED(SafeArrayGetUBound(psa, 1, &upper))) {
    return E_INVALIDARG;
  }
  // 64-bit arithmetic keeps upper - lower + 1 from overflowing; with bounds 0 to 9, counts from 0
  // to 10 pass.
  if (count < 0 || static_cast<int64_t>(count) > static_cast<int64_t>(upper) - lower + 1) {
    return E_INVALIDARG;
  }
  // The lock keeps pvData in place during the write. Unlock runs even when the write fails, and
  // the write's error takes precedence.
  RETURN_IF_FAILED(SafeArrayLock(psa));
  const HRESULT hr = Write(static_cast<const BYTE*>(psa->pvData), count, pRetCount, flush);
  const HRESULT unlocked = SafeArrayUnlock(psa);
  return FAILED(hr) ? hr : unlocked;
}

HRESULT CCStringWriter::Write(const char* text, LONG* pRetCount, bool flush) {
  if (!text) return E_INVALIDARG;
  return Write(reinterpret_cast<const BYTE*>(text), static_cast<LONG>(std::strlen(text)), pRetCount, flush);
}

HRESULT CCStringWriter::Write(const BYTE* pBuf, LONG count, LONG* pRetCount, bool flush) {
  // A null buffer with count 0 is accepted and writes nothing.
  if (count < 0 || (!pBuf && count > 0)) return E_INVALIDARG;
  if (count > 0) {
    AppendNarrowToWide(std::string_view(reinterpret_cast<const char*>(pBuf), static_cast<size_t>(count)),
                       target_);
  }
  // Every byte is reported as taken, which satisfies the taken-count checks in WriteStage::Send.
  if (pRetCount) *pRetCount = count;
  return flush ? FlushWrite(true) : S_OK;
}

}  // namespace CFormattedIo
