// IDispatch: calls by name, as automation clients make them. The caller looks
// the member's name up, then invokes the member with its arguments in a
// DISPPARAMS, the last argument first. This is the part of the interface that
// late-bound callers here use: no type information and no exception record.
#pragma once

#include "platform/variant.h"

using DISPID = LONG;
using LCID = DWORD;
using UINT = unsigned int;
using WORD = uint16_t;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr IID IID_NULL = GUID_NULL;

inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000Eu);

struct DISPPARAMS {
  VARIANT* rgvarg;            // the positional arguments, the last one first
  DISPID* rgdispidNamedArgs;  // the members of the named arguments (none here)
  UINT cArgs;
  UINT cNamedArgs;
};

struct IDispatch : IUnknown {
  static constexpr IID kIid = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // The member identifiers of `count` names (riid must be IID_NULL); an unknown
  // name gives DISP_E_UNKNOWNNAME and DISPID -1 in its slot.
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  // Calls the member; `result` may be null when the caller wants no value. The
  // arguments stay the caller's.
  virtual HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result) = 0;

 protected:
  ~IDispatch() = default;
};
