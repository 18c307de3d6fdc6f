// The BSTR and SAFEARRAY forms of CInstrBuffer's reads and writes, each over
// the byte form.
#include <memory>
#include <new>

#include "formattedio/instr_buffer.h"
#include "formattedio/validate_safe_array.h"

// Allocates count + 1 bytes, so a count of 0 still gets a one-byte scratch area, then reads
// through the char form.
HRESULT CInstrBuffer::Read(BSTR* pbstrBuf, LONG count, bool flushToEnd) {
  if (!pbstrBuf) return reporter_->ReportCurrentNullPointer(L"pbstrBuf", L"");
  *pbstrBuf = nullptr;
  if (count < 0) return ReportInvalid(L"The count of bytes to read must not be negative.");
  std::unique_ptr<char[]> scratch(new (std::nothrow) char[static_cast<size_t>(count) + 1]);
  if (!scratch) return reporter_->ReportOutOfMemory(L"Could not allocate BSTR memory for Read.");
  LONG got = 0;
  const HRESULT hr = Read(scratch.get(), count, &got, flushToEnd);
  if (FAILED(hr)) return hr;
  // A byte-length BSTR of the bytes as they came: binary replies pass unchanged.
  *pbstrBuf = SysAllocStringByteLen(scratch.get(), static_cast<ULONG>(got));
  if (!*pbstrBuf) return reporter_->ReportOutOfMemory(L"Could not allocate BSTR memory for Read.");
  // Passes on the byte read's own result, which may be a success code other than S_OK.
  return hr;
}

// Reads straight into the data of a VT_UI1 vector of count elements, then shrinks it to what
// arrived: asking 10 and getting 4 leaves a 4-element array.
HRESULT CInstrBuffer::Read(SAFEARRAY** ppsaBuf, LONG count, bool flushToEnd) {
  if (!ppsaBuf) return reporter_->ReportCurrentNullPointer(L"ppsaBuf", L"");
  *ppsaBuf = nullptr;
  if (count < 0) return ReportInvalid(L"The count of bytes to read must not be negative.");
  CSafeArray array(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count)));
  if (!array.Get()) return reporter_->ReportOutOfMemory(L"Could not allocate SAFEARRAY memory for Read.");
  LONG got = 0;
  RETURN_IF_FAILED(Read(static_cast<BYTE*>(array.Get()->pvData), count, &got, flushToEnd));
  if (got < count) {
    const SAFEARRAYBOUND bound = {static_cast<ULONG>(got), 0};
    RETURN_IF_FAILED(SafeArrayRedim(array.Get(), &bound));
  }
  *ppsaBuf = array.Detach();
  return S_OK;
}

HRESULT CInstrBuffer::Write(SAFEARRAY* psa, LONG count, LONG* pRetCount, bool flush) {
  RETURN_IF_FAILED(ValidateSafeArray(psa, VT_UI1, reporter_));
  // The count must lie within 0 and the element count: for 5 elements, 6 is refused.
  if (count < 0 || static_cast<ULONG>(count) > psa->rgsabound[0].cElements) {
    return ReportInvalid(L"The count of bytes to write exceeds the SAFEARRAY.");
  }
  void* data = nullptr;
  RETURN_IF_FAILED(SafeArrayAccessData(psa, &data));
  const HRESULT hr = Write(static_cast<const BYTE*>(data), count, pRetCount, flush);
  const HRESULT unlocked = SafeArrayUnaccessData(psa);
  // A failed write wins over a failed unlock; otherwise the unlock's result is returned.
  return FAILED(hr) ? hr : unlocked;
}
