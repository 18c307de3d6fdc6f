/*
 * Drives the component only through its COM-style interfaces, for the tests. OpenSession builds a
 * fresh resource manager on each call. The byte helpers convert between std::string and byte safe
 * arrays, and the attribute helpers wrap VARIANTs. The getters report failures as gtest
 * expectations and still return a value. TcpSessionTest opens a session to its loopback peer
 * before accepting, so each test starts connected.
 */
#include "session_support.h"

#include <cstring>

#include "platform/error_info.h"
#include "visacom/resource_manager.h"

HRESULT OpenSession(const std::wstring& name, ComPtr<IVisaSession>* session, LONG access_mode) {
  ComPtr<IResourceManager> manager;
  const HRESULT created = visacom::CResourceManager::CreateInstance(
      IidOf<IResourceManager>(), reinterpret_cast<void**>(manager.ReleaseAndGetAddressOf()));
  if (FAILED(created)) return created;
  CBstr resource(name);
  // ReleaseAndGetAddressOf drops any session already held, so reusing one pointer for a second
  // open releases the first reference.
  return manager->Open(resource.Get(), access_mode, 2000, nullptr, session->ReleaseAndGetAddressOf());
}

ComPtr<IMessage> MessageOf(const ComPtr<IVisaSession>& session) {
  ComPtr<IMessage> message;
  EXPECT_EQ(session.As(&message), S_OK);
  return message;
}

std::string ReadBytes(IMessage* message, LONG count, HRESULT* status) {
  CSafeArray data;
  *status = message->Read(count, data.ReleaseAndGetAddressOf());
  // A failed read or a null array gives an empty string, so callers tell a timeout from an empty
  // message only by *status.
  if (FAILED(*status) || !data.Get()) return {};
  // The length comes from the array's single bound, so embedded NUL bytes are kept.
  return std::string(static_cast<const char*>(data.Get()->pvData), data.Get()->rgsabound[0].cElements);
}

HRESULT WriteBytes(IMessage* message, const std::string& bytes, LONG* written) {
  CSafeArray data(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size())));
  // The copy is skipped for empty input; a zero-element array is still created and passed to
  // Write.
  if (!bytes.empty()) std::memcpy(data.Get()->pvData, bytes.data(), bytes.size());
  return message->Write(data.Get(), static_cast<LONG>(bytes.size()), written);
}

HRESULT SetNumber(IVisaSession* session, LONG attribute, LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return session->SetAttribute(attribute, v);
}

ULONG GetNumber(IVisaSession* session, LONG attribute) {
  CVariant value;
  EXPECT_EQ(session->GetAttribute(attribute, &value), S_OK) << std::hex << attribute;
  // Only unsigned and boolean variants are converted; any other type, such as VT_I4 or text,
  // yields 0.
  switch (value.vt) {
    case VT_UI1: return value.bVal;
    case VT_UI2: return value.uiVal;
    case VT_UI4: return value.ulVal;
    case VT_BOOL: return value.boolVal ? 1 : 0;
    default: return 0;
  }
}

std::wstring GetText(IVisaSession* session, LONG attribute) {
  CVariant value;
  EXPECT_EQ(session->GetAttribute(attribute, &value), S_OK) << std::hex << attribute;
  return value.vt == VT_BSTR ? std::wstring(BstrView(value.bstrVal)) : L"<not text>";
}

void TcpSessionTest::SetUp() {
  ASSERT_EQ(OpenSession(peer_.ResourceName(), &session_), S_OK);
  // The peer accepts only after OpenSession has returned with the connection made.
  ASSERT_GE(peer_.Accept(), 0);
  message_ = MessageOf(session_);
  ASSERT_TRUE(message_);
}
