/*
 * Defines every NoPoll form of each family that VQ_IOSESSION_POLLED_FAMILIES lists, and each
 * Printf, Scanf and Queryf member with its NoPoll, timeout and va_list variants, as a body that
 * returns E_NOTIMPL at once. No argument is read, no byte moves and the session's timeout is never
 * touched.
 */
#include "iosession/io_session.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"  // temporary stubs
#define VQ_STUB_FORM(Name, Params, Args, PollWhen) HRESULT CIoSession::Name Params { return E_NOTIMPL; }
// Family##NoPoll pastes the NoPoll member name, so the Forms macro hands VQ_STUB_FORM that name
// with the form's parameter list; Args and PollWhen go unused.
#define VQ_STUB_FAMILY(Family, Forms) Forms(VQ_STUB_FORM, Family##NoPoll)
VQ_IOSESSION_POLLED_FAMILIES(VQ_STUB_FAMILY)
HRESULT CIoSession::Printf(const wchar_t*, ...) { return E_NOTIMPL; }
HRESULT CIoSession::PrintfNoPoll(const wchar_t*, ...) { return E_NOTIMPL; }
HRESULT CIoSession::VPrintf(const std::wstring&, va_list*, LONG) { return E_NOTIMPL; }
HRESULT CIoSession::VPrintfNoPoll(const std::wstring&, va_list*, LONG) { return E_NOTIMPL; }
HRESULT CIoSession::Scanf(const wchar_t*, ...) { return E_NOTIMPL; }
HRESULT CIoSession::ScanfNoPoll(const wchar_t*, ...) { return E_NOTIMPL; }
HRESULT CIoSession::ScanfWithTimeout(const wchar_t*, LONG, ...) { return E_NOTIMPL; }
HRESULT CIoSession::ScanfNoPollWithTimeout(const wchar_t*, LONG, ...) { return E_NOTIMPL; }
HRESULT CIoSession::VScanf(const std::wstring&, va_list*, LONG) { return E_NOTIMPL; }
HRESULT CIoSession::VScanfNoPoll(const std::wstring&, va_list*, LONG) { return E_NOTIMPL; }
HRESULT CIoSession::Queryf(const wchar_t*, const wchar_t*, ...) { return E_NOTIMPL; }
HRESULT CIoSession::QueryfNoPoll(const wchar_t*, const wchar_t*, ...) { return E_NOTIMPL; }
HRESULT CIoSession::QueryfWithTimeout(const wchar_t*, const wchar_t*, LONG, ...) { return E_NOTIMPL; }
HRESULT CIoSession::QueryfNoPollWithTimeout(const wchar_t*, const wchar_t*, LONG, ...) { return E_NOTIMPL; }
HRESULT CIoSession::VQueryf(const std::wstring&, const std::wstring&, va_list*, LONG) { return E_NOTIMPL; }
HRESULT CIoSession::VQueryfNoPoll(const std::wstring&, const std::wstring&, va_list*, LONG) { return E_NOTIMPL; }
