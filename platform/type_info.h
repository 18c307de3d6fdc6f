// Type information: the small part of an automation type description that
// callers read here (the identity, kind, version and documentation of a type),
// and a read-only implementation built from a constant description.
#pragma once

#include "platform/bstr.h"
#include "platform/export.h"
#include "platform/unknown.h"

using MEMBERID = LONG;
inline constexpr MEMBERID MEMBERID_NIL = -1;

enum TYPEKIND : LONG {
  TKIND_ENUM = 0,
  TKIND_RECORD = 1,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5,
};

inline constexpr USHORT TYPEFLAG_FCANCREATE = 0x2;

struct TYPEATTR {
  GUID guid;
  DWORD lcid;
  TYPEKIND typekind;
  USHORT cImplTypes;
  USHORT wTypeFlags;
  USHORT wMajorVerNum;
  USHORT wMinorVerNum;
};

struct ITypeInfo : IUnknown {
  static constexpr IID kIid = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // The type's attributes, owned by the type information until ReleaseTypeAttr.
  virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
  // For MEMBERID_NIL, the type's own name, help string, help context and help
  // file; each out-pointer may be null. Other members give TYPE_E_ELEMENTNOTFOUND.
  virtual HRESULT GetDocumentation(MEMBERID member, BSTR* name, BSTR* doc_string, DWORD* help_context,
                                   BSTR* help_file) = 0;

 protected:
  ~ITypeInfo() = default;
};

// A constant description of one type; the texts must outlive every type
// information made from it (string literals).
struct TypeDescription {
  TYPEATTR attr;
  const wchar_t* name;
  const wchar_t* doc_string;
  DWORD help_context;
  const wchar_t* help_file;
};

// New type information that answers from `description`; *out holds one reference.
VQ_PLATFORM_API HRESULT CreateTypeInfo(const TypeDescription& description, ITypeInfo** out);
