#include <cstdarg>

#include "driver/node.h"
#include "iosession/i_io_session.h"

HRESULT CNode::WriteCommand() { return GetIoSession()->WriteString(TopCommand(), true, -2); }

HRESULT CNode::WriteCommandNoPoll() { return GetIoSession()->WriteStringNoPoll(TopCommand(), true, -2); }

HRESULT CNode::QueryCommand(LONG timeout, ...) {
  IIoSession* session = GetIoSession();
  RETURN_IF_FAILED(session->WriteStringNoPoll(TopCommand(), true, timeout));
  va_list args;
  va_start(args, timeout);
  va_list local;
  va_copy(local, args);
  const HRESULT hr = session->VScanf(TopReplyFormat(), &local, timeout);
  va_end(local);
  va_end(args);
  return hr;
}

HRESULT CNode::QueryCommandString(std::wstring* reply, LONG timeout) {
  IIoSession* session = GetIoSession();
  RETURN_IF_FAILED(session->WriteStringNoPoll(TopCommand(), true, -2));
  return session->ReadString(reply, timeout);
}
