// Opening sessions of the component and moving bytes through them, for the
// tests; every test runs with a temporary registry.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "temp_registry_support.h"
#include "thread_error_support.h"
#include "loopback_peer_support.h"
#include "visa_com.h"

// Opens a resource through a new resource manager.
HRESULT OpenSession(const std::wstring& name, ComPtr<IVisaSession>* session, LONG access_mode = VISA_NO_LOCK);
ComPtr<IMessage> MessageOf(const ComPtr<IVisaSession>& session);

// Read as text; *status receives the HRESULT.
std::string ReadBytes(IMessage* message, LONG count, HRESULT* status);
HRESULT WriteBytes(IMessage* message, const std::string& bytes, LONG* written = nullptr);

HRESULT SetNumber(IVisaSession* session, LONG attribute, LONG value);
// The attribute as an unsigned number (for text attributes, 0).
ULONG GetNumber(IVisaSession* session, LONG attribute);
std::wstring GetText(IVisaSession* session, LONG attribute);

// A session to a loopback peer, connected and accepted.
class TcpSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  IMessage* Message() { return message_.Get(); }

  ScopedRegistryRoot registry_;
  LoopbackPeer peer_;
  ComPtr<IVisaSession> session_;
  ComPtr<IMessage> message_;
};
