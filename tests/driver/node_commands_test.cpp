/*
 * Drives CNode's command, query, read and write operations against NodeSession, a recording
 * IIoSession, and checks the HRESULT and the exact sequence of session calls each operation makes.
 * SessionNode embeds that session and returns it from GetIoSession, so every operation on the
 * fixture's node_ is logged there, and calls() exposes the log that each case clears first.
 * Pending commands, reply formats and call contexts are pushed onto the node before an operation
 * and popped after it, in reverse order. Table rows carry __LINE__ or their input for
 * SCOPED_TRACE, and failure paths are reached by setting a result in the session's results map.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "contracts/keep_timeout.h"
#include "fake_io_session_support.h"
#include "driver/method_table.h"
#include "platform/text_encoding.h"
#include "quobel_test_support.h"

namespace {

// The failure QueryCommandEnum is expected to return for a reply that maps to no value; it is only
// compared, never interpreted.
constexpr HRESULT kUnexpectedResponse = MakeHResult(0x80047059);

// Each Text overload renders one argument of a recorded call; pointers show only as ptr or null so
// expectations never depend on addresses, and a null wide string shows as null.
std::string Text(const std::wstring& text) { return WideToNarrow(text); }
std::string Text(const wchar_t* text) { return text ? WideToNarrow(text) : "null"; }
std::string Text(bool flag) { return flag ? "true" : "false"; }
std::string Text(LONG value) { return std::to_string(value); }
std::string Text(const void* pointer) { return pointer ? "ptr" : "null"; }

// "Name(a, b, c)" with each argument as Text gives it.
template <class... A>
std::string Call(const char* name, const A&... args) {
  // Builds the call text with a comma fold: separator starts empty and becomes ", " after the
  // first argument, so Call("FlushWrite", true, LONG{-2}) yields "FlushWrite(true, -2)".
  std::string call = std::string(name) + "(";
  const char* separator = "";
  ((call += separator + Text(args), separator = ", "), ...);
  return call + ")";
}

// The recording session, which records the arguments the command layer
// chooses (texts, flush flags, timeouts, codes) for the operations it reaches
// with fixed or converted arguments; the rest record their signature.
class NodeSession : public CRecordingSession {
 public:
  // Text every string read hands back; it starts as "1", and the enum test swaps in other replies.
  std::wstring reply = L"1";
  // Value ReadStatusByte reports on success; a negative value exercises sign extension.
  SHORT status_byte = 0;
  // Last array passed to WriteListNoPoll or WriteBlockNoPoll, kept so a test can check the node
  // forwarded the caller's very array.
  SAFEARRAY* array_written = nullptr;

  // Each override records its arguments through Call and lets Answer give the result; the second
  // argument is the key a test sets in results to make that operation fail, as the status-byte and
  // raw-string tests do.
  HRESULT WriteStringNoPoll(const std::wstring& text, bool flush, LONG timeout) override {
    return Answer(Call("WriteStringNoPoll", text, flush, timeout), "WriteStringNoPoll");
  }
  HRESULT VPrintf(const std::wstring& format, va_list* args, LONG timeout) override {
    // Only the first variadic argument is read, as an int, since every format these tests send
    // holds a single %d; the recorded call then shows it, as in VPrintf(VOLT %d, 5, -2).
    return Answer(Call("VPrintf", format, LONG{va_arg(*args, int)}, timeout), "VPrintf");
  }
  HRESULT VPrintfNoPoll(const std::wstring& format, va_list* args, LONG timeout) override {
    return Answer(Call("VPrintfNoPoll", format, LONG{va_arg(*args, int)}, timeout), "VPrintfNoPoll");
  }
  HRESULT FlushWrite(bool send_end, LONG timeout) override {
    return Answer(Call("FlushWrite", send_end, timeout), "FlushWrite");
  }
  HRESULT ReadStringNoPoll(std::wstring* text, LONG timeout) override {
    // Records read_terminator, the terminator in force at the moment of the read, rather than a
    // parameter; this is what lets the raw-string test see the empty terminator and its
    // restoration to \n.
    const HRESULT hr = Answer(Call("ReadStringNoPoll", read_terminator, timeout), "ReadStringNoPoll");
    // The destination is written only on success, so a failed read leaves the caller's text as it
    // was.
    if (SUCCEEDED(hr)) *text = reply;
    return hr;
  }
  HRESULT ReadStringNoPoll(BSTR* text, LONG timeout) override {
    const HRESULT hr = Answer(Call("ReadStringNoPoll", read_terminator, timeout), "ReadStringNoPoll");
    if (SUCCEEDED(hr)) {
      // The destination's previous BSTR is freed before a new one is allocated from reply, so
      // reading into a CBstr that already holds text doesn't leak it; SysFreeString ignores null.
      SysFreeString(*text);
      *text = SysAllocStringLen(reply.data(), static_cast<ULONG>(reply.size()));
    }
    return hr;
  }
  HRESULT ReadNumberNoPoll(double* value, bool flush_to_end, LONG timeout) override {
    *value = 2.5;
    return Answer(Call("ReadNumberNoPoll double", flush_to_end, timeout), "ReadNumberNoPoll");
  }
  HRESULT QueryNumberNoPoll(const std::wstring& command, double* value, bool flush_to_end, LONG timeout) override {
    *value = 2.5;
    return Answer(Call("QueryNumberNoPoll double", command, flush_to_end, timeout), "QueryNumberNoPoll");
  }
  HRESULT QueryfWithTimeout(const wchar_t* write_format, const wchar_t* read_format, LONG timeout, ...) override {
    va_list args;
    va_start(args, timeout);
    // Takes the first two variadic arguments as a LONG* and a std::wstring*, in that order, and
    // records them only as ptr or null; the QueryText row expects both to be non-null.
    LONG* count = va_arg(args, LONG*);
    std::wstring* text = va_arg(args, std::wstring*);
    va_end(args);
    return Answer(Call("QueryfWithTimeout", write_format, read_format, timeout, count, text), "QueryfWithTimeout");
  }
  HRESULT ReadStatusByte(SHORT* value) override {
    // The status byte is filled only on success, which lets the status-byte test see its 99
    // survive a failure.
    const HRESULT hr = Answer("ReadStatusByte", "ReadStatusByte");
    if (SUCCEEDED(hr)) *value = status_byte;
    return hr;
  }
  HRESULT SetBufferSize(LONG sides, LONG size) override {
    return Answer(Call("SetBufferSize", sides, size), "SetBufferSize");
  }
  HRESULT WriteBytesNoPoll(SAFEARRAY* array, LONG count, LONG* ret_count, bool flush, LONG timeout) override {
    // The WriteBytes row with a SAFEARRAY expects ret_count recorded as null and flush as true.
    return Answer(Call("WriteBytesNoPoll array", array, count, ret_count, flush, timeout), "WriteBytesNoPoll");
  }
  HRESULT WriteListNoPoll(SAFEARRAY* array, const std::wstring& separator, bool flush, LONG timeout) override {
    array_written = array;
    return Answer(Call("WriteListNoPoll array", separator, flush, timeout), "WriteListNoPoll");
  }
  HRESULT WriteBlockNoPoll(const std::wstring& command, SAFEARRAY* array, bool flush, LONG timeout) override {
    array_written = array;
    return Answer(Call("WriteBlockNoPoll array", command, flush, timeout), "WriteBlockNoPoll");
  }
  HRESULT ReadListNoPoll(SAFEARRAY** array, LONG element_type, const std::wstring& separators,
                         LONG timeout) override {
    const HRESULT hr = Answer(Call("ReadListNoPoll array", element_type, separators, timeout), "ReadListNoPoll");
    // Hands back a fresh two-element array whose element type follows the code, so the variant
    // read test can check that the element type survived the trip, e.g. code 1 gives VT_I2.
    if (SUCCEEDED(hr)) *array = ArrayOfCode(element_type);
    return hr;
  }
  HRESULT ReadBlockNoPoll(SAFEARRAY** array, LONG element_type, bool seek_header, bool flush_to_end,
                          LONG timeout) override {
    const HRESULT hr =
        Answer(Call("ReadBlockNoPoll array", element_type, seek_header, flush_to_end, timeout), "ReadBlockNoPoll");
    if (SUCCEEDED(hr)) *array = ArrayOfCode(element_type);
    return hr;
  }

 private:
  // Two elements of the type an element-type code names.
  static SAFEARRAY* ArrayOfCode(LONG code) {
    // Indexed by element-type code; the element-type test shows VT_UI1, VT_I2, VT_I4, VT_R4, VT_R8
    // and VT_BSTR becoming 0, 1, 2, 4, 5 and 6, which this table inverts.
    const VARTYPE types[] = {VT_UI1, VT_I2, VT_I4, VT_EMPTY, VT_R4, VT_R8, VT_BSTR};
    return SafeArrayCreateVector(types[code], 0, 2);
  }
};

// A node whose I/O goes to its own NodeSession member: GetIoSession returns that member, so every
// CNode operation under test is recorded there.
class SessionNode : public Quobel {
 public:
  NodeSession session;
  IIoSession* GetIoSession() override { return &session; }
};

class NodeCommandsTest : public ::testing::Test {
 protected:
  // The session's call log; each case clears it so only that case's calls are compared.
  std::vector<std::string>& calls() { return node_->session.calls; }
  ComPtr<SessionNode> node_ = NewQuobel<SessionNode>();
};

using Calls = std::vector<std::string>;
using Operation = std::function<HRESULT(CNode&)>;

// One case for RunRows: the operation runs while pending is the current command, and the log must
// equal calls exactly, in order; line feeds SCOPED_TRACE.
struct CallRow {
  int line;
  const wchar_t* pending;  // the pending command, or none
  Operation operation;
  Calls calls;
};

// Runs the rows in turn on the same node and expects S_OK from each operation; the pending command
// is pushed just before the operation and popped right after it, so it never carries into the next
// row.
void RunRows(SessionNode& node, const std::vector<CallRow>& rows) {
  for (const CallRow& r : rows) {
    SCOPED_TRACE(r.line);
    node.session.calls.clear();
    if (r.pending) node.PushCommand(r.pending);
    EXPECT_EQ(r.operation(node), S_OK);
    if (r.pending) node.PopCommand();
    EXPECT_EQ(node.session.calls, r.calls);
  }
}

}  // namespace

// Command forms write the pending command with flush true and timeout -2 whatever timeout they are
// given; query forms begin with FindReplyPlace and end with FlushRead, and QueryCommandString's
// read alone takes the caller's 300, as in ReadStringNoPoll(\n, 300).
TEST_F(NodeCommandsTest, CommandOperationsUseTheirFixedFlushAndTimeout) {
  LONG count = 10;
  std::wstring text;
  double number = 0;
  BYTE buffer[4] = {1, 2, 3, 4};
  LONG done = 0;
  // Three VT_UI1 elements; WriteBytes forwards count 3 and flush true along with this array.
  CSafeArray bytes(SafeArrayCreateVector(VT_UI1, 0, 3));
  CSafeArray read_bytes;
  const std::string poll = "PollInstrumentStatus";
  // WriteCommand with no pending command writes empty text; WriteCommandf and the Printf forms
  // follow VPrintf with FlushWrite(true, -2) and record no poll, QueryText records no poll either,
  // and the 500 given to WriteCommandf appears in no call.
  const std::vector<CallRow> rows = {
      {__LINE__, L"INP 1", [&](CNode& n) { return n.WriteCommand(); }, {"WriteStringNoPoll(INP 1, true, -2)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteCommand(); }, {"WriteStringNoPoll(, true, -2)", poll}},
      {__LINE__, L"INP 1", [&](CNode& n) { return n.WriteCommandNoPoll(); }, {"WriteStringNoPoll(INP 1, true, -2)"}},
      {__LINE__, L"VOLT %d", [&](CNode& n) { return n.WriteCommandf(500, 5); },
       {"VPrintf(VOLT %d, 5, -2)", "FlushWrite(true, -2)"}},
      {__LINE__, L"VOLT %d", [&](CNode& n) { return n.WriteCommandfNoPoll(500, 5); },
       {"VPrintfNoPoll(VOLT %d, 5, -2)", "FlushWrite(true, -2)"}},
      {__LINE__, L"MODE?", [&](CNode& n) { return n.QueryCommandString(&text, 300); },
       {"FindReplyPlace", "WriteStringNoPoll(MODE?, true, -2)", "ReadStringNoPoll(\n, 300)", poll, "FlushRead"}},
      {__LINE__, L"MODE?", [&](CNode& n) { CBstr reply; return n.QueryCommandString(&reply, 1024, 300); },
       {"FindReplyPlace", "WriteStringNoPoll(MODE?, true, -2)", "ReadStringNoPoll(\n, 300)", poll, "FlushRead"}},
      {__LINE__, L"V?", [&](CNode& n) { return n.QueryCommandNumber(&number, 300); },
       {"FindReplyPlace", "WriteStringNoPoll(V?, true, -2)", "ReadNumberNoPoll double(true, 300)", poll,
        "FlushRead"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.Printf(L"VOLT %d", 5); },
       {"VPrintf(VOLT %d, 5, -2)", "FlushWrite(true, -2)"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.PrintfNoPoll(L"VOLT %d", 5); },
       {"VPrintfNoPoll(VOLT %d, 5, -2)", "FlushWrite(true, -2)"}},
      {__LINE__, nullptr, [&](CNode& n) { CBstr reply; return n.PrintfReadString(L"CH%d?", &reply, 0, 2); },
       {"FindReplyPlace", "VPrintfNoPoll(CH%d?, 2, -2)", "FlushWrite(true, -2)", "ReadStringNoPoll(\n, -2)", poll,
        "FlushRead"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.PrintfReadNumber(L"CH%d?", &number, 2); },
       {"FindReplyPlace", "VPrintfNoPoll(CH%d?, 2, -2)", "FlushWrite(true, -2)", "ReadNumberNoPoll double(true, -2)",
        poll, "FlushRead"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.QueryText(L"TXT?", &text, &count, 300); },
       {"FindReplyPlace", "QueryfWithTimeout(TXT?, %#$Cs, 300, ptr, ptr)", "FlushRead"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.QueryNumber(L"V?", &number, 300); },
       {"FindReplyPlace", "QueryNumberNoPoll double(V?, true, 300)", poll, "FlushRead"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.ReadBytes(4, read_bytes.ReleaseAndGetAddressOf(), 300); },
       {"ReadBytesNoPoll (SAFEARRAY** array, LONG count, bool flush_to_end, LONG timeout)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.ReadBytes(buffer, 4, &done, 300); },
       {"ReadBytesNoPoll (BYTE* buffer, LONG count, LONG* ret_count, bool flush_to_end, LONG timeout)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteBytes(bytes.Get(), 3, 300); },
       {"WriteBytesNoPoll array(ptr, 3, null, true, 300)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteBytesNoPoll(bytes.Get(), 3, 300); },
       {"WriteBytesNoPoll array(ptr, 3, null, true, 300)"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteString(std::wstring(L"*CLS"), 300); },
       {"WriteStringNoPoll(*CLS, true, 300)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteStringNoPoll(std::wstring(L"*CLS"), 300); },
       {"WriteStringNoPoll(*CLS, true, 300)"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteBytes(buffer, 4, &done, 300); },
       {"WriteBytesNoPoll (const BYTE* buffer, LONG count, LONG* ret_count, bool flush, LONG timeout)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteBytesNoPoll(buffer, 4, &done, 300); },
       {"WriteBytesNoPoll (const BYTE* buffer, LONG count, LONG* ret_count, bool flush, LONG timeout)"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.Clear(); }, {"Clear"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.SetTimeout(500); }, {"SetTimeout(500)"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.GetTimeout(&count); }, {"GetTimeout"}},
  };
  RunRows(*node_, rows);
}

// The destination's type meets the pending reply format before anything goes
// out: a format that stores another type, or more than one value, sends nothing.
TEST_F(NodeCommandsTest, QueryCommandSendsOnlyWhenTheReplyFormatFitsTheDestination) {
  // reply_format is pushed as the pending reply format; hr is what the query must return, and it
  // also decides whether any calls are expected.
  struct Row {
    int line;
    const wchar_t* reply_format;
    std::function<HRESULT(CNode&)> query;
    HRESULT hr;
  };
  double number = 0;
  float single = 0;
  BYTE byte = 0;
  SHORT word = 0;
  VARIANT_BOOL flag = VARIANT_FALSE;
  LONG code = 0;
  LONGLONG wide = 0;
  QuobelRangeEnum range = QuobelRangeHigh;
  // Only Int16Destination's meaning argument sets these two wrappers apart, and the node judges
  // the reply format by it.
  const Int16Destination<Int16Meaning::kInteger> integer{&word};
  const Int16Destination<Int16Meaning::kBoolean> boolean{&flag};
  // Rows show, for instance, %lg fitting a double and plain %g not, %f fitting a float and %Lf a
  // double, and %hd fitting the integer wrapper but neither a LONG nor the boolean wrapper.
  const Row rows[] = {
      {__LINE__, L"SLEW %lg", [&](CNode& n) { return n.QueryCommand(&number, 300); }, S_OK},
      {__LINE__, L"%hd", [&](CNode& n) { return n.QueryCommand(integer); }, S_OK},
      {__LINE__, L"SLOW %{VARIANT_BOOL}s", [&](CNode& n) { return n.QueryCommand(boolean); }, S_OK},
      {__LINE__, L"RANGE %{QuobelRangeEnum}s", [&](CNode& n) { return n.QueryCommand(&range); }, S_OK},
      {__LINE__, L"%d", [&](CNode& n) { return n.QueryCommand(&code); }, S_OK},
      // Size letters mean what the engine's size families say.
      {__LINE__, L"%bd", [&](CNode& n) { return n.QueryCommand(&byte); }, S_OK},
      {__LINE__, L"%Id", [&](CNode& n) { return n.QueryCommand(&wide); }, S_OK},
      {__LINE__, L"%f", [&](CNode& n) { return n.QueryCommand(&single); }, S_OK},
      {__LINE__, L"%Lf", [&](CNode& n) { return n.QueryCommand(&number); }, S_OK},
      {__LINE__, L"SLEW %g", [&](CNode& n) { return n.QueryCommand(&number); }, E_UNEXPECTED},
      {__LINE__, L"%hd", [&](CNode& n) { return n.QueryCommand(&code); }, E_UNEXPECTED},
      {__LINE__, L"%{VARIANT_BOOL}s", [&](CNode& n) { return n.QueryCommand(&range); }, E_UNEXPECTED},
      // A boolean and a 16-bit integer share their C++ type, and still never meet.
      {__LINE__, L"%{VARIANT_BOOL}s", [&](CNode& n) { return n.QueryCommand(integer); }, E_UNEXPECTED},
      {__LINE__, L"%hd", [&](CNode& n) { return n.QueryCommand(boolean); }, E_UNEXPECTED},
      // The name is compared exactly, as the engine does: any other spelling
      // is a 32-bit enumeration.
      {__LINE__, L"%{variant_bool}s", [&](CNode& n) { return n.QueryCommand(boolean); }, E_UNEXPECTED},
      {__LINE__, L"%{Variant_Bool}s", [&](CNode& n) { return n.QueryCommand(integer); }, E_UNEXPECTED},
      {__LINE__, L"%{variant_bool}s", [&](CNode& n) { return n.QueryCommand(&code); }, S_OK},
      {__LINE__, L"%lg,%lg", [&](CNode& n) { return n.QueryCommand(&number); }, E_UNEXPECTED},
      {__LINE__, L"", [&](CNode& n) { return n.QueryCommand(&number); }, E_UNEXPECTED},
      // Right after a pair that fits, the same format with another storage,
      // and another format with the same storage, are judged afresh.
      {__LINE__, L"%hd", [&](CNode& n) { return n.QueryCommand(integer); }, S_OK},
      {__LINE__, L"%hd", [&](CNode& n) { return n.QueryCommand(boolean); }, E_UNEXPECTED},
      {__LINE__, L"%Lf", [&](CNode& n) { return n.QueryCommand(&number); }, S_OK},
      {__LINE__, L"%f", [&](CNode& n) { return n.QueryCommand(&number); }, E_UNEXPECTED},
  };
  // Each row pushes the command Q? and then its reply format, and pops them in reverse order, so
  // no row's format or command lingers into the next.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    calls().clear();
    node_->PushCommand(L"Q?");
    node_->PushReplyFormat(r.reply_format);
    EXPECT_EQ(r.query(*node_), r.hr);
    node_->PopReplyFormat();
    node_->PopCommand();
    // Only the first row passes 300 to QueryCommand; every other row calls a form without a
    // timeout, and its write is then expected to carry kKeepTimeout.
    const LONG timeout = r.line == rows[0].line ? 300 : kKeepTimeout;
    // An earlier reply's unread rest is dropped before the query goes out,
    // and its own rest after its answer.
    const Calls sent = {"FindReplyPlace", Call("WriteStringNoPoll", L"Q?", true, timeout), "VScanf", "FlushRead"};
    // A refused pair expects an empty log: not even FindReplyPlace runs, so the mismatch is found
    // before the session is touched.
    EXPECT_EQ(calls(), r.hr == S_OK ? sent : Calls());
  }
}

// The typed session form reached is read off the recorded signature, and the poll follows the
// flush argument: WriteString, WriteNumber and WriteList with false, and ReadNumber with false,
// record no PollInstrumentStatus.
TEST_F(NodeCommandsTest, TypedOperationsReachTheSessionFormOfTheirType) {
  BYTE byte_value = 0;
  SHORT short_value = 0;
  LONG long_value = 0;
  float float_value = 0;
  const double kDoubles[2] = {1.5, 2.5};
  const SHORT kShorts[2] = {1, 2};
  double doubles[2] = {};
  BSTR strings[2] = {};
  LONG done = 0;
  std::wstring text;
  CBstr bstr;
  CSafeArray array(SafeArrayCreateVector(VT_R8, 0, 2));
  const std::string poll = "PollInstrumentStatus";
  // In the WriteList array row the separator "," prints right after the parenthesis, giving
  // WriteListNoPoll array(,, true, -2), and the count 99 appears nowhere, since the array form
  // takes no count.
  const std::vector<CallRow> rows = {
      {__LINE__, L"ITR?", [&](CNode& n) { return n.QueryCommandNumber(&short_value, kKeepTimeout); },
       {"FindReplyPlace", "WriteStringNoPoll(ITR?, true, -2)",
        "ReadNumberNoPoll (SHORT* value, bool flush_to_end, LONG timeout)", poll, "FlushRead"}},
      {__LINE__, L"ITR?", [&](CNode& n) { return n.QueryCommandNumber(&float_value, kKeepTimeout); },
       {"FindReplyPlace", "WriteStringNoPoll(ITR?, true, -2)",
        "ReadNumberNoPoll (float* value, bool flush_to_end, LONG timeout)", poll, "FlushRead"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.QueryNumber(L"B?", &byte_value, kKeepTimeout); },
       {"FindReplyPlace",
        "QueryNumberNoPoll (const std::wstring& command, BYTE* value, bool flush_to_end, LONG timeout)", poll,
        "FlushRead"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.PrintfReadNumber(L"CH%d?", &long_value, 1); },
       {"FindReplyPlace", "VPrintfNoPoll(CH%d?, 1, -2)", "FlushWrite(true, -2)",
        "ReadNumberNoPoll (LONG* value, bool flush_to_end, LONG timeout)", poll, "FlushRead"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteString(L"*RST", false, kKeepTimeout); },
       {"WriteStringNoPoll (const wchar_t* text, bool flush, LONG timeout)"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteString(L"*RST", true, kKeepTimeout); },
       {"WriteStringNoPoll (const wchar_t* text, bool flush, LONG timeout)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteNumber(BYTE{7}, true, kKeepTimeout); },
       {"WriteNumberNoPoll (BYTE value, bool flush, LONG timeout)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteNumber(LONG{7}, false, kKeepTimeout); },
       {"WriteNumberNoPoll (LONG value, bool flush, LONG timeout)"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteNumber(7.5, true, kKeepTimeout); },
       {"WriteNumberNoPoll (double value, bool flush, LONG timeout)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteList(array.Get(), 99, L",", true, kKeepTimeout); },
       {"WriteListNoPoll array(,, true, -2)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteList(kDoubles, 2, L",", false, kKeepTimeout); },
       {"WriteListNoPoll (const double* values, LONG count, const std::wstring& separator, bool flush, LONG timeout)"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteBlock(L"DATA ", array.Get(), true, kKeepTimeout); },
       {"WriteBlockNoPoll array(DATA , true, -2)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.WriteBlock(L"DATA ", kShorts, 2, true, kKeepTimeout); },
       {"WriteBlockNoPoll (const std::wstring& command, const SHORT* values, LONG count, bool flush, LONG timeout)",
        poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.ReadString(&text, kKeepTimeout); }, {"ReadStringNoPoll(\n, -2)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.ReadString(&bstr, kKeepTimeout); }, {"ReadStringNoPoll(\n, -2)", poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.ReadNumber(&long_value, false, kKeepTimeout); },
       {"ReadNumberNoPoll (LONG* value, bool flush_to_end, LONG timeout)"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.ReadList(strings, 2, &done, L",", kKeepTimeout); },
       {"ReadListNoPoll (BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout)",
        poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.ReadList(doubles, 2, &done, L",", kKeepTimeout); },
       {"ReadListNoPoll (double* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout)",
        poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.ReadBlock(&byte_value, 1, &done, true, true, kKeepTimeout); },
       {"ReadBlockNoPoll (BYTE* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, "
        "LONG timeout)",
        poll}},
      {__LINE__, nullptr, [&](CNode& n) { return n.FlushWrite(false, 300); }, {"FlushWrite(false, 300)"}},
      {__LINE__, nullptr, [&](CNode& n) { return n.FlushRead(300); }, {"FlushRead"}},
  };
  RunRows(*node_, rows);
}

// WriteNumber with a VARIANT dispatches on vt to the matching typed session form; a BSTR, a 64-bit
// integer or a by-reference double returns E_INVALIDARG with no call, and flush false keeps the
// poll out, so an accepted value gives exactly one call.
TEST_F(NodeCommandsTest, NumberVariantPicksTheFormOfItsType) {
  struct Row {
    VARTYPE vt;
    HRESULT hr;
    const char* call;
  };
  const Row rows[] = {
      {VT_UI1, S_OK, "WriteNumberNoPoll (BYTE value, bool flush, LONG timeout)"},
      {VT_I2, S_OK, "WriteNumberNoPoll (SHORT value, bool flush, LONG timeout)"},
      {VT_I4, S_OK, "WriteNumberNoPoll (LONG value, bool flush, LONG timeout)"},
      {VT_R4, S_OK, "WriteNumberNoPoll (float value, bool flush, LONG timeout)"},
      {VT_R8, S_OK, "WriteNumberNoPoll (double value, bool flush, LONG timeout)"},
      {VT_BSTR, E_INVALIDARG, nullptr},
      {VT_I8, E_INVALIDARG, nullptr},
      {VT_BYREF | VT_R8, E_INVALIDARG, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.vt);
    calls().clear();
    VARIANT value;
    VariantInit(&value);
    value.vt = r.vt;
    EXPECT_EQ(node_->WriteNumber(value, false, kKeepTimeout), r.hr);
    EXPECT_EQ(calls(), r.call ? Calls{r.call} : Calls{});
  }
}

// An array VARIANT is taken from parray, or with VT_BYREF through a pointer to a SAFEARRAY*, and
// both ways must reach the session as the same array; non-array types are refused before any call.
TEST_F(NodeCommandsTest, ArrayVariantsAreTakenDirectlyOrThroughTheirReference) {
  CSafeArray array(SafeArrayCreateVector(VT_R8, 0, 3));
  SAFEARRAY* referenced = array.Get();
  struct Row {
    VARTYPE vt;
    HRESULT hr;
  };
  for (const Row& r : {Row{VT_ARRAY | VT_R8, S_OK}, Row{VT_BYREF | VT_ARRAY | VT_R8, S_OK}, Row{VT_R8, E_INVALIDARG},
                       Row{VT_BYREF | VT_R8, E_INVALIDARG}}) {
    SCOPED_TRACE(r.vt);
    VARIANT values;
    VariantInit(&values);
    values.vt = r.vt;
    if (r.vt & VT_BYREF) {
      // byref points at the local SAFEARRAY* variable, so the node must dereference once to get
      // the array whose identity is checked below.
      values.byref = &referenced;
    } else {
      values.parray = array.Get();
    }
    // Both WriteBlock and WriteList get each variant, with the log and captured array reset first
    // so a refused call can't show anything left from the earlier pass.
    for (const bool block : {false, true}) {
      calls().clear();
      node_->session.array_written = nullptr;
      const HRESULT hr = block ? node_->WriteBlock(L"DATA ", values, true, kKeepTimeout) : node_->WriteList(values, L",", true, kKeepTimeout);
      EXPECT_EQ(hr, r.hr);
      EXPECT_EQ(node_->session.array_written, SUCCEEDED(r.hr) ? array.Get() : nullptr);
      EXPECT_EQ(calls().size(), SUCCEEDED(r.hr) ? 2u : 0u);  // the write and its poll, or nothing
    }
  }
}

// Element VARTYPEs become the session's codes, e.g. VT_R4 becomes 4 for both ReadList and
// ReadBlock; VT_BSTR gets 6 for a list but is refused for a block, and VT_I8 and VT_BOOL are
// refused for both, with no call.
TEST_F(NodeCommandsTest, ElementTypesBecomeTheSessionsCodes) {
  struct Row {
    VARTYPE vt;
    LONG list_code;   // -1: refused
    LONG block_code;  // -1: refused
  };
  const Row rows[] = {{VT_UI1, 0, 0},  {VT_I2, 1, 1},   {VT_I4, 2, 2},    {VT_R4, 4, 4},
                      {VT_R8, 5, 5},   {VT_BSTR, 6, -1}, {VT_I8, -1, -1}, {VT_BOOL, -1, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.vt);
    CSafeArray array;
    calls().clear();
    EXPECT_EQ(node_->ReadList(array.ReleaseAndGetAddressOf(), r.vt, L",", 300), r.list_code < 0 ? E_INVALIDARG : S_OK);
    if (r.list_code >= 0) {
      // Only the first recorded call is compared for the list read, while the block read below
      // must make exactly one call.
      EXPECT_EQ(calls().front(), Call("ReadListNoPoll array", r.list_code, std::wstring(L","), LONG{300}));
    } else {
      EXPECT_TRUE(calls().empty());
    }
    calls().clear();
    EXPECT_EQ(node_->ReadBlock(array.ReleaseAndGetAddressOf(), r.vt, true, false, 300),
              r.block_code < 0 ? E_INVALIDARG : S_OK);
    if (r.block_code >= 0) {
      // This block read, with flush_to_end false, records only the read and no poll.
      EXPECT_EQ(calls(), Calls{Call("ReadBlockNoPoll array", r.block_code, true, false, LONG{300})});
    } else {
      EXPECT_TRUE(calls().empty());
    }
  }
}

// Each VARIANT read replaces the destination's old BSTR with the type it read; with a null
// destination it returns E_POINTER, yet only after the session read has been made.
TEST_F(NodeCommandsTest, VariantReadsReplaceTheDestinationAndRefuseNoneAfterReading) {
  using Read = std::function<HRESULT(CNode&, VARIANT*)>;
  struct Row {
    const char* name;
    Read read;
    VARTYPE stored;
  };
  const Row rows[] = {
      {"ReadNumber", [](CNode& n, VARIANT* v) { return n.ReadNumber(v, true, kKeepTimeout); }, VT_R8},
      {"ReadList", [](CNode& n, VARIANT* v) { return n.ReadList(v, VT_I2, L",", kKeepTimeout); }, VT_ARRAY | VT_I2},
      {"ReadBlock", [](CNode& n, VARIANT* v) { return n.ReadBlock(v, VT_R4, true, true, kKeepTimeout); }, VT_ARRAY | VT_R4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CVariant value;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(L"old");  // freed when the value is replaced
    EXPECT_EQ(r.read(*node_, &value), S_OK);
    EXPECT_EQ(value.vt, r.stored);
    // ReadNumber stores the session's 2.5 as VT_R8; list and block reads store an array whose
    // element type, VT_I2 or VT_R4, went out as a code and came back through ArrayOfCode.
    if (r.stored == VT_R8) {
      EXPECT_EQ(value.dblVal, 2.5);
    } else {
      ASSERT_NE(value.parray, nullptr);
      VARTYPE element = VT_EMPTY;
      EXPECT_EQ(SafeArrayGetVartype(value.parray, &element), S_OK);
      EXPECT_EQ(element, r.stored & VT_TYPEMASK);
    }
    // The log is cleared so that a non-empty log afterwards can only come from the read with a
    // null destination.
    calls().clear();
    EXPECT_EQ(r.read(*node_, nullptr), E_POINTER);
    EXPECT_FALSE(calls().empty());  // the read happened
  }
}

// Masks 16 and 32 select sides 0 and 1, and 48, both bits together, selects 2; 0, 64 and 17, which
// adds a bit outside those two, are refused with no call.
TEST_F(NodeCommandsTest, BufferMasksMapToTheSessionsSides) {
  struct Row {
    LONG mask;
    HRESULT hr;
    const char* call;
  };
  const Row rows[] = {{16, S_OK, "SetBufferSize(0, 512)"},
                      {32, S_OK, "SetBufferSize(1, 512)"},
                      {48, S_OK, "SetBufferSize(2, 512)"},
                      {64, E_INVALIDARG, nullptr},
                      {0, E_INVALIDARG, nullptr},
                      {17, E_INVALIDARG, nullptr}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mask);
    calls().clear();
    EXPECT_EQ(node_->SetBufferSize(r.mask, 512), r.hr);
    EXPECT_EQ(calls(), r.call ? Calls{r.call} : Calls{});
  }
}

// QueryCommandEnum reads a boolean reply for the member named by the pushed call context: 1 stores
// -1 and 0 stores 0, surrounding spaces are ignored, and any other text returns
// kUnexpectedResponse, stores 0 and leaves an error naming the member and quoting the reply.
TEST_F(NodeCommandsTest, QueryCommandEnumReadsABooleanWordOfTheMemberInProgress) {
  node_->PushCallContext(Descriptor(MethodId::IQuobel_get_SlowStartEnabled));
  node_->PushCommand(L"SLOW?");
  struct Row {
    const wchar_t* reply;
    HRESULT hr;
    SHORT value;
  };
  const Row rows[] = {{L"1", S_OK, -1}, {L"0", S_OK, 0}, {L" 1 ", S_OK, -1}, {L"maybe", kUnexpectedResponse, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(r.reply)));
    node_->session.reply = r.reply;
    // 7 is a value no row expects, so each row shows what QueryCommandEnum stored, including the 0
    // after an unrecognized reply.
    SHORT value = 7;
    EXPECT_EQ(node_->QueryCommandEnum(&value, 300), r.hr);
    EXPECT_EQ(value, r.value);
  }
  // The maybe row fails last, and its error names IQuobel.SlowStartEnabled from the pushed
  // context.
  EXPECT_EQ(TakeThreadError().description,
            L"Quobel: Unexpected response from the instrument.\r\nMethod IQuobel.SlowStartEnabled received "
            L"unrecognized string 'maybe'.");
  // A long reply is quoted cut, a NUL in it shown.
  node_->session.reply = std::wstring(L"\0", 1) + std::wstring(299, L'1');
  SHORT value = 7;
  EXPECT_EQ(node_->QueryCommandEnum(&value, 300), kUnexpectedResponse);
  // The 300-character reply is quoted by its first 256 characters, the NUL shown as the two
  // characters \0 and followed by 255 ones, then the cut note with the full length.
  EXPECT_EQ(TakeThreadError().description,
            L"Quobel: Unexpected response from the instrument.\r\nMethod IQuobel.SlowStartEnabled received "
            L"unrecognized string '\\0" +
                std::wstring(255, L'1') + L"... (cut; 300 characters in all)'.");
  calls().clear();
  // A null destination is refused before anything is sent, unlike the VARIANT reads above.
  EXPECT_EQ(node_->QueryCommandEnum(nullptr, 300), E_POINTER);
  EXPECT_TRUE(calls().empty());
  node_->PopCommand();
  node_->PopCallContext();
}

// ReadStringRaw with true reads with an empty terminator and then puts \n back, while false reads
// with \n; the poll follows only a successful read, and the terminator is \n afterwards whether or
// not the read failed.
TEST_F(NodeCommandsTest, RawStringReadsWithoutTheTerminatorAndPutsItBack) {
  for (const HRESULT read : {S_OK, E_FAIL}) {
    SCOPED_TRACE(read);
    node_->session.results["ReadStringNoPoll"] = read;
    calls().clear();
    CBstr text;
    EXPECT_EQ(node_->ReadStringRaw(&text, 0, 300, true), read);
    EXPECT_EQ(node_->ReadStringRaw(&text, 0, 300, false), read);
    const Calls want = SUCCEEDED(read) ? Calls{"ReadStringNoPoll(, 300)", "PollInstrumentStatus",
                                               "ReadStringNoPoll(\n, 300)", "PollInstrumentStatus"}
                                       : Calls{"ReadStringNoPoll(, 300)", "ReadStringNoPoll(\n, 300)"};
    EXPECT_EQ(calls(), want);
    EXPECT_EQ(node_->session.read_terminator, L"\n");
  }
}

// ReadStatusByte widens the session's SHORT as signed, so -2 stays -2 rather than becoming 65534;
// on failure the destination keeps its 99, and a null destination gives E_POINTER.
TEST_F(NodeCommandsTest, StatusByteIsSignExtended) {
  for (const SHORT status : {SHORT{0x41}, SHORT{-2}}) {
    node_->session.status_byte = status;
    LONG value = 99;
    EXPECT_EQ(node_->ReadStatusByte(&value), S_OK);
    EXPECT_EQ(value, LONG{status});
  }
  node_->session.results["ReadStatusByte"] = E_FAIL;
  LONG value = 99;
  EXPECT_EQ(node_->ReadStatusByte(&value), E_FAIL);
  EXPECT_EQ(value, 99);
  node_->session.results.clear();
  EXPECT_EQ(node_->ReadStatusByte(nullptr), E_POINTER);
}
