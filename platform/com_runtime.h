// The COM runtime of the process: apartments, the global interface table,
// class objects of in-process servers found through the registry, and the
// ProgID lookups. One instance per process, in the shared platform library.
#pragma once

#include <cstddef>

#include "platform/export.h"
#include "platform/unknown.h"

using BOOL = int;

// Apartment kinds of CoInitializeEx; the two option bits are accepted and ignored.
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// Server contexts. Only in-process servers exist here; a request that allows
// neither in-process kind finds no class.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

inline constexpr HRESULT REGDB_E_READREGDB = MakeHResult(0x80040150u);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHResult(0x800401F3u);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHResult(0x800401F9u);
// The registered server file could not be loaded (HRESULT of ERROR_MOD_NOT_FOUND).
inline constexpr HRESULT E_MOD_NOT_FOUND = MakeHResult(0x8007007Eu);

struct IClassFactory : IUnknown {
  static constexpr IID kIid = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // With a non-null outer unknown the object is aggregated; only IUnknown may
  // then be asked for (CLASS_E_NOAGGREGATION otherwise).
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // Keeps the server module loaded while locked (counted).
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Makes an interface reachable from every thread of the process by a cookie.
// The table holds one reference per registration until it is revoked.
struct IGlobalInterfaceTable : IUnknown {
  static constexpr IID kIid = {0x00000146, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // Registers `object` as `iid` (the object must answer it); cookies are never
  // 0 and never handed out twice while registered.
  virtual HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) = 0;
  // Drops the registration; an unknown cookie gives E_INVALIDARG.
  virtual HRESULT RevokeInterfaceFromGlobal(DWORD cookie) = 0;
  // A new reference to the registered object as `iid`; an unknown cookie gives E_INVALIDARG.
  // The object's QueryInterface runs while the table is locked, so that a
  // revoke cannot end the object mid-get; it must not use the table itself.
  virtual HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) = 0;

 protected:
  ~IGlobalInterfaceTable() = default;
};

// The built-in class of the process's one global interface table.
inline constexpr CLSID CLSID_StdGlobalInterfaceTable = {0x00000323, 0x0000, 0x0000,
                                                        {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The class-object entry point an in-process server module exports.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);

extern "C" {
// Places the calling thread in an apartment. The first call on a thread gives
// S_OK; a repeat with the same kind gives S_FALSE and must be balanced by
// CoUninitialize like the first; a different kind gives RPC_E_CHANGED_MODE and
// changes nothing. reserved must be null and only the COINIT_ bits above are
// accepted (E_INVALIDARG otherwise).
VQ_PLATFORM_API HRESULT CoInitializeEx(void* reserved, DWORD coinit);
// Undoes one successful CoInitializeEx of the thread; the last one leaves the
// apartment. Does nothing on a thread that is not in one.
VQ_PLATFORM_API void CoUninitialize();

// The class object of a class: the built-in classes, else the in-process server
// registered under HKEY_CLASSES_ROOT "CLSID\{clsid}\InprocServer32", loaded once
// per process and asked through its DllGetClassObject. Needs an apartment on the
// calling thread, or a multithreaded apartment somewhere in the process
// (CO_E_NOTINITIALIZED otherwise). An unregistered class gives
// REGDB_E_CLASSNOTREG; a registered file that does not load gives
// E_MOD_NOT_FOUND (a path that names no regular file is not loaded, and its
// error information says what it names), one without the entry point
// CO_E_ERRORINDLL. server_info
// must be null.
VQ_PLATFORM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* server_info, REFIID iid,
                                         void** object);
// Creates one object through the class object's CreateInstance.
VQ_PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid,
                                         void** object);

// The process's global interface table (the same object CoCreateInstance gives
// for CLSID_StdGlobalInterfaceTable); usable without an apartment.
VQ_PLATFORM_API HRESULT CoGetStdGlobalInterfaceTable(IGlobalInterfaceTable** table);

// The ProgID registered for a class (HKEY_CLASSES_ROOT "CLSID\{clsid}\ProgID"),
// allocated with CoTaskMemAlloc; REGDB_E_CLASSNOTREG when there is none.
VQ_PLATFORM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* prog_id);
// The class of a ProgID (HKEY_CLASSES_ROOT "<ProgID>\CLSID"); CO_E_CLASSSTRING
// when the ProgID is not registered or names no valid class identifier.
VQ_PLATFORM_API HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid);

// Puts an object into its running state. In-process objects here have no
// separate loaded state, so every object already runs: S_OK, E_INVALIDARG for
// a null object.
VQ_PLATFORM_API HRESULT OleRun(IUnknown* object);

VQ_PLATFORM_API void* CoTaskMemAlloc(size_t bytes);
VQ_PLATFORM_API void CoTaskMemFree(void* block);
}
