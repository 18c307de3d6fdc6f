// The typed queries: the command goes out as one complete message (flush with
// the write terminator and END), then the matching read takes the reply.
#include <tuple>

#include "iosession/io_session.h"
#include "iosession/io_session_forwards.h"

template <class Reply>
HRESULT CIoSession::QueryStringNoPollCore(const std::wstring& command, Reply* reply, LONG timeout) {
  RETURN_IF_FAILED(WriteStringNoPoll(command, true, timeout));
  return ReadStringNoPoll(reply, timeout);
}

template <class T>
HRESULT CIoSession::QueryNumberNoPollCore(const std::wstring& command, T* value, bool flush_to_end, LONG timeout) {
  RETURN_IF_FAILED(WriteStringNoPoll(command, true, timeout));
  return ReadNumberNoPoll(value, flush_to_end, timeout);
}

template <class... ReadArgs>
HRESULT CIoSession::QueryListNoPollCore(const std::wstring& command, ReadArgs... read_args) {
  const LONG timeout = std::get<sizeof...(ReadArgs) - 1>(std::tuple<ReadArgs...>(read_args...));
  RETURN_IF_FAILED(WriteStringNoPoll(command, true, timeout));
  return ReadListNoPoll(read_args...);
}

VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_QUERY_STRING_FORMS, QueryString)
VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_QUERY_NUMBER_FORMS, QueryNumber)
VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_QUERY_LIST_FORMS, QueryList)
