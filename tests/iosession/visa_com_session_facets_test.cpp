// The VISA-COM session's attributes, resource facts, register and memory I/O,
// events and asynchronous transfers over a fake VISA-COM object: the variants
// and values that reach VISA-COM, the order of the checks and the texts of
// the refusals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "iosession/not_open.h"
#include "tests/iosession/fake_visa_com_support.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
// Defined only under AddressSanitizer when the leak-sanitizer header exists, so the WriteAsync
// test runs its leak check only in such builds.
#define VQ_LEAK_CHECKS 1
#endif

namespace iosession_test {
namespace {

using Calls = std::vector<std::string>;

// The results the recording reporter hands out for message ids 42, 22 and 20. ExpectIoError also
// checks that the last report carries id 42.
const HRESULT kIoError = CRecordingErrorReporter::ResultOf(42);
const HRESULT kNullPointer = CRecordingErrorReporter::ResultOf(22);
const HRESULT kOutOfMemory = CRecordingErrorReporter::ResultOf(20);
constexpr LONG kId = 1073676314;  // any attribute: the fake answers its chosen variant

// Each test starts with the session opened on the fake object and the fake's log cleared, so only
// the test's own calls are compared. Tests call Open again after changing the fake's offers_*
// flags, then check how calls answer.
class VisaComFacets : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }
  void Open() {
    ASSERT_EQ(session_.Open(&object_, reporter_), S_OK);
    object_.log.clear();
  }
  // Sets the variant the fake returns for any attribute. VariantClear runs first so a value left
  // from an earlier answer is released. The value is then written through a pointer to the
  // CVariant member that matches vt.
  template <class T>
  void Answer(VARTYPE vt, T CVariant::*member, T value) {
    VariantClear(&object_.attribute_value);
    object_.attribute_value.vt = vt;
    object_.attribute_value.*member = value;
  }
  // The reporter is cleared at the end so the next expectation sees only its own report. The
  // ASSERT stops this helper before the reports are indexed when none were made.
  void ExpectIoError(HRESULT hr, const std::wstring& detail) {
    EXPECT_EQ(hr, kIoError);
    ASSERT_FALSE(reporter_.Reports().empty());
    EXPECT_EQ(reporter_.Reports().back().id, 42);
    EXPECT_EQ(reporter_.LastDetail(), detail);
    reporter_.Clear();
  }
  // The third report argument is expected empty for these null-pointer refusals.
  void ExpectNullPointer(HRESULT hr, const std::wstring& method, const std::wstring& parameter) {
    EXPECT_EQ(hr, kNullPointer);
    ASSERT_FALSE(reporter_.Reports().empty());
    EXPECT_EQ(reporter_.Reports().back().args, (std::vector<std::wstring>{method, parameter, L""}));
    reporter_.Clear();
  }

  CFakeVisaComObject object_;
  CRecordingErrorReporter reporter_;
  CAttachedVisaComSession session_;
};

// --- Reads ---------------------------------------------------------------------

// A large read reaches VISA-COM in pieces of 64 KiB and ends where a piece
// ends the message; a piece that fails after earlier ones ends the read with
// their bytes, and the failure comes back on the next read.
TEST_F(VisaComFacets, LargeReadsGoThroughVisaComInPiecesAndLoseNothing) {
  constexpr LONG kPiece = 64 * 1024;
  const std::string full(kPiece, 'a');
  struct Row {
    int line;
    LONG count;
    std::vector<CFakeVisaComObject::ScriptedRead> script;
    HRESULT want;
    LONG want_count;
    char want_last;  // the last byte delivered
    Calls want_calls;
  };
  // First row: 150000 = 65536 + 65536 + 18928. After two full pieces end with VISA_S_MAX_COUNT,
  // the third read asks only for the 18928 left and gets "end" with S_OK, giving 131075 bytes
  // ending in 'd'. Second row: a count of exactly two pieces stops after them with S_MORE_DATA and
  // makes no third read. Third row: a termination character ends the read at once with
  // S_TERM_CHAR. Fourth row: a timeout after one piece keeps that piece's bytes. Fifth row: a
  // timeout on the first piece is returned as it is, and the count is left at -1.
  const Row rows[] = {
      {__LINE__, 150000, {{VISA_S_MAX_COUNT, full}, {VISA_S_MAX_COUNT, full}, {S_OK, "end"}}, S_OK,
       2 * kPiece + 3, 'd', {"Read(65536)", "Read(65536)", "Read(18928)"}},
      {__LINE__, 2 * kPiece, {{VISA_S_MAX_COUNT, full}, {VISA_S_MAX_COUNT, full}}, S_MORE_DATA, 2 * kPiece, 'a',
       {"Read(65536)", "Read(65536)"}},
      {__LINE__, 150000, {{VISA_S_TERMINATION_CHARACTER, "line\n"}}, S_TERM_CHAR, 5, '\n', {"Read(65536)"}},
      {__LINE__, 150000, {{VISA_S_MAX_COUNT, full}, {VISA_E_TIMEOUT, ""}}, S_MORE_DATA, kPiece, 'a',
       {"Read(65536)", "Read(65536)"}},
      {__LINE__, 10, {{VISA_E_TIMEOUT, ""}}, VISA_E_TIMEOUT, -1, 0, {"Read(10)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    object_.log.clear();
    object_.reads = row.script;
    // The buffer is exactly count bytes long, so any piece asked of VISA-COM beyond the count
    // would overrun it.
    std::vector<BYTE> buffer(static_cast<size_t>(row.count));
    LONG got = -1;
    EXPECT_EQ(session_.LowLevelReadNoPoll(buffer.data(), row.count, &got, kKeepTimeout), row.want);
    EXPECT_EQ(got, row.want_count);
    EXPECT_EQ(object_.log, row.want_calls);
    // The last byte is checked only when bytes came, since with a count of -1 there is nothing to
    // index.
    if (row.want_count > 0) {
      EXPECT_EQ(buffer[static_cast<size_t>(row.want_count) - 1], row.want_last);
    }
  }
}

// --- Attributes ---------------------------------------------------------------

TEST_F(VisaComFacets, SetAttributeSendsTheVariantOfEachForm) {
  EXPECT_EQ(session_.SetAttribute(kId, true), S_OK);
  EXPECT_EQ(session_.SetAttribute(kId, false), S_OK);
  EXPECT_EQ(session_.SetAttribute(kId, static_cast<USHORT>(0xFFFF)), S_OK);
  EXPECT_EQ(session_.SetAttribute(kId, static_cast<BYTE>(0xFF)), S_OK);
  EXPECT_EQ(session_.SetAttribute(kId, static_cast<ULONG>(0xFFFFFFFF)), S_OK);
  EXPECT_EQ(session_.SetAttribute(kId, static_cast<ULONGLONG>(0xFFFFFFFFFFFFFFFF)), S_OK);
  EXPECT_EQ(session_.SetAttribute(kId, std::wstring(L"abc")), S_OK);
  const std::string id = std::to_string(kId);
  // Every form up to 32 bits reaches VISA-COM as VT_I4 and the 64-bit form as VT_I8, so all-ones
  // unsigned values show as -1. true and false arrive as 1 and 0.
  EXPECT_EQ(object_.log, (Calls{"SetAttribute(" + id + ",VT_I4,1)", "SetAttribute(" + id + ",VT_I4,0)",
                                "SetAttribute(" + id + ",VT_I4,65535)", "SetAttribute(" + id + ",VT_I4,255)",
                                "SetAttribute(" + id + ",VT_I4,-1)", "SetAttribute(" + id + ",VT_I8,-1)",
                                "SetAttribute(" + id + ",VT_BSTR,abc)"}));
}

// The unsigned forms take a signed variant of their own width and keep its bits: VT_I4 -1 gives
// 0xFFFFFFFF and VT_I2 -2 gives 0xFFFE. Narrower unsigned variants that fit are accepted too, e.g.
// VT_UI2 200 into a byte. A nonzero VT_UI4 of 2 reads as true. The string form replaces the old
// text with the number written out.
TEST_F(VisaComFacets, UnsignedFormsKeepTheBitsOfASignedVariantOfTheirWidth) {
  ULONG u32 = 0;
  Answer<LONG>(VT_I4, &CVariant::lVal, -1);
  EXPECT_EQ(session_.GetAttribute(kId, &u32), S_OK);
  EXPECT_EQ(u32, 0xFFFFFFFFu);
  USHORT u16 = 0;
  Answer<SHORT>(VT_I2, &CVariant::iVal, -2);
  EXPECT_EQ(session_.GetAttribute(kId, &u16), S_OK);
  EXPECT_EQ(u16, 0xFFFEu);
  ULONGLONG u64 = 0;
  Answer<LONGLONG>(VT_I8, &CVariant::llVal, -1);
  EXPECT_EQ(session_.GetAttribute(kId, &u64), S_OK);
  EXPECT_EQ(u64, 0xFFFFFFFFFFFFFFFFull);
  Answer<ULONG>(VT_UI4, &CVariant::ulVal, 0xFFFFFFFF);  // exact, wider than a double's care
  EXPECT_EQ(session_.GetAttribute(kId, &u64), S_OK);
  EXPECT_EQ(u64, 0xFFFFFFFFull);
  BYTE u8 = 0;
  Answer<USHORT>(VT_UI2, &CVariant::uiVal, 200);
  EXPECT_EQ(session_.GetAttribute(kId, &u8), S_OK);
  EXPECT_EQ(u8, 200);
  bool on = false;
  Answer<ULONG>(VT_UI4, &CVariant::ulVal, 2);
  EXPECT_EQ(session_.GetAttribute(kId, &on), S_OK);
  EXPECT_TRUE(on);
  std::wstring text = L"old";
  Answer<ULONG>(VT_UI4, &CVariant::ulVal, 42);
  EXPECT_EQ(session_.GetAttribute(kId, text), S_OK);
  EXPECT_EQ(text, L"42");
  EXPECT_TRUE(reporter_.Reports().empty());
}

// Each form's refusal text ends with its own type name after a prefix that includes the attribute
// id. VT_UI2 300 does not fit a byte, and the byte keeps its 7. A signed VT_I4 -1 is refused by
// both the 16-bit and the 64-bit forms, because only a signed variant of the form's own width
// keeps its bits. A VT_UNKNOWN is refused by both the boolean and the string form, and the string
// keeps "kept".
TEST_F(VisaComFacets, AValueThatDoesNotFitFailsWithTheConversionTextOfItsForm) {
  const std::wstring prefix = L"GetAttribute could not convert attribute with ID " + std::to_wstring(kId) + L" to a ";
  BYTE u8 = 7;
  Answer<USHORT>(VT_UI2, &CVariant::uiVal, 300);
  ExpectIoError(session_.GetAttribute(kId, &u8), prefix + L"UINT8 value.");
  EXPECT_EQ(u8, 7);
  USHORT u16 = 0;
  Answer<LONG>(VT_I4, &CVariant::lVal, -1);  // signed, but wider than 16 bits
  ExpectIoError(session_.GetAttribute(kId, &u16), prefix + L"UINT16 value.");
  ULONG u32 = 0;
  Answer<LONGLONG>(VT_I8, &CVariant::llVal, 0x100000000);
  ExpectIoError(session_.GetAttribute(kId, &u32), prefix + L"UINT32 value.");
  ULONGLONG u64 = 0;
  Answer<LONG>(VT_I4, &CVariant::lVal, -1);
  ExpectIoError(session_.GetAttribute(kId, &u64), prefix + L"UINT64 value.");
  bool on = false;
  VariantClear(&object_.attribute_value);
  object_.attribute_value.vt = VT_UNKNOWN;
  ExpectIoError(session_.GetAttribute(kId, &on), prefix + L"boolean value.");
  std::wstring text = L"kept";
  ExpectIoError(session_.GetAttribute(kId, text), prefix + L"string value.");
  EXPECT_EQ(text, L"kept");
}

TEST_F(VisaComFacets, GetAttributeChecksItsPointerAndPassesVisaComFailuresOn) {
  // Each null output is refused with its own parameter name before VISA-COM is asked, as the empty
  // log below shows.
  ExpectNullPointer(session_.GetAttribute(kId, static_cast<bool*>(nullptr)), L"GetAttribute", L"pbValue");
  ExpectNullPointer(session_.GetAttribute(kId, static_cast<ULONGLONG*>(nullptr)), L"GetAttribute", L"pullValue");
  ExpectNullPointer(session_.GetAttribute(kId, static_cast<ULONG*>(nullptr)), L"GetAttribute", L"pulValue");
  ExpectNullPointer(session_.GetAttribute(kId, static_cast<USHORT*>(nullptr)), L"GetAttribute", L"pusValue");
  ExpectNullPointer(session_.GetAttribute(kId, static_cast<BYTE*>(nullptr)), L"GetAttribute", L"puchValue");
  EXPECT_TRUE(object_.log.empty());
  // A VISA-COM failure is returned as it is and makes no report. The success code
  // VISA_S_MAX_COUNT, by contrast, comes back as S_OK.
  object_.attribute_result = VISA_E_ATTRIBUTE_NOT_SUPPORTED;
  ULONG u32 = 0;
  EXPECT_EQ(session_.GetAttribute(kId, &u32), VISA_E_ATTRIBUTE_NOT_SUPPORTED);
  EXPECT_TRUE(reporter_.Reports().empty());
  // A success code of VISA-COM is not passed on.
  object_.attribute_result = VISA_S_MAX_COUNT;
  Answer<ULONG>(VT_UI4, &CVariant::ulVal, 5);
  EXPECT_EQ(session_.GetAttribute(kId, &u32), S_OK);
}

// --- Resource facts and protocol ---------------------------------------------

TEST_F(VisaComFacets, ResourceFactsComeFromTheSessionObject) {
  // The expected values below are the fixed answers of the fake session object. A null output for
  // any numeric fact is refused under its own parameter name.
  std::wstring name, interface_name, resource_class, maker;
  LONG type = -1, status = 0;
  USHORT number = 0, id = 0;
  EXPECT_EQ(session_.GetResourceName(name), S_OK);
  EXPECT_EQ(session_.GetInterfaceName(interface_name), S_OK);
  EXPECT_EQ(session_.GetInterfaceType(&type), S_OK);
  EXPECT_EQ(session_.GetInterfaceNumber(&number), S_OK);
  EXPECT_EQ(session_.GetResourceClass(resource_class), S_OK);
  EXPECT_EQ(session_.GetManufacturerName(maker), S_OK);
  EXPECT_EQ(session_.GetManufacturerId(&id), S_OK);
  EXPECT_EQ(session_.GetLastStatus(&status), S_OK);
  EXPECT_EQ(name, L"PXI0::3::INSTR");
  EXPECT_EQ(interface_name, L"PXI0");
  EXPECT_EQ(type, 4);  // PXI
  EXPECT_EQ(number, 0xFFFE);
  EXPECT_EQ(resource_class, L"INSTR");
  EXPECT_EQ(maker, L"Maker");
  EXPECT_EQ(id, 0x0FFF);
  EXPECT_EQ(status, VISA_S_MAX_COUNT);
  ExpectNullPointer(session_.GetInterfaceType(nullptr), L"GetInterfaceType", L"peType");
  ExpectNullPointer(session_.GetInterfaceNumber(nullptr), L"GetInterfaceNumber", L"pusNumber");
  ExpectNullPointer(session_.GetManufacturerId(nullptr), L"GetManufacturerId", L"pusId");
  ExpectNullPointer(session_.GetLastStatus(nullptr), L"GetLastStatus", L"pStatus");
  ExpectNullPointer(session_.GetProtocol(nullptr), L"GetProtocol", L"peProtocol");
}

// 3 is stored as VISA_PROT_4882_STRS and read back as 3. A refused SetProtocol(5) leaves the
// stored protocol alone. A stored protocol the session cannot number is refused and leaves the
// caller's variable at its earlier 3.
TEST_F(VisaComFacets, TheProtocolIsTranslatedBothWays) {
  LONG protocol = -1;
  EXPECT_EQ(session_.SetProtocol(3), S_OK);
  EXPECT_EQ(object_.io_protocol, VISA_PROT_4882_STRS);
  EXPECT_EQ(session_.GetProtocol(&protocol), S_OK);
  EXPECT_EQ(protocol, 3);
  ExpectIoError(session_.SetProtocol(5), L"Unsupported VISA I/O protocol.");
  EXPECT_EQ(object_.io_protocol, VISA_PROT_4882_STRS);
  object_.io_protocol = 9;  // a protocol the session does not number
  ExpectIoError(session_.GetProtocol(&protocol), L"Unsupported VISA I/O protocol.");
  EXPECT_EQ(protocol, 3);
}

// --- Register and memory I/O -------------------------------------------------

TEST_F(VisaComFacets, RegisterChecksRunInOrderAndTheLastPassesTranslatedValues) {
  // The checks are ordered as follows. The null pointer is caught first, even on a session without
  // register support. Then register support is checked; In64 with a null pointer is refused for
  // support rather than for the pointer. On a register session, 64-bit support is checked, then an
  // offset above 0x7FFFFFFF before an unknown space 99. Only the two valid calls reach VISA-COM:
  // space 11 arrives as 9 and space 4 as 10, while offset and value pass unchanged.
  BYTE value = 0;
  object_.offers_register = false;
  Open();
  ExpectNullPointer(session_.In8(0, 0, nullptr), L"In8", L"puVal");
  ExpectIoError(session_.In8(0, 0, &value), L"The VISA-COM session does not support register-based operations.");
  ExpectIoError(session_.In64(0, 0, nullptr), L"The VISA-COM session does not support register-based operations.");
  object_.offers_register = true;
  Open();
  const std::wstring too_far = L"Address space offset is greater than the 32-bit maximum value supported by VISA-COM.";
  ExpectIoError(session_.In64(0, 0, nullptr), L"The VISA-COM session does not support 64-bit register-based operations.");
  ExpectIoError(session_.In8(99, 0x80000000, &value), too_far);  // the offset before the space
  ExpectIoError(session_.In8(99, 0, &value), L"Unsupported VISA address space.");
  EXPECT_TRUE(object_.log.empty());
  EXPECT_EQ(session_.In8(11, 0x7FFFFFFF, &value), S_OK);
  EXPECT_EQ(value, 0xA5);
  EXPECT_EQ(session_.Out32(4, 16, -5), S_OK);
  EXPECT_EQ(object_.log, (Calls{"In8(9,2147483647)", "Out32(10,16,-5)"}));
}

// 0x80000000 is refused for its offset even though width 3 is also unsupported. Width 3 is refused
// when offsets and spaces are valid. Space 12 is refused when the width is valid. MoveAsync is
// refused outright. The log shows the only accepted call with its arguments translated:
// 0,1,0,5,2,2,4 arrives as 1,1,1,11,2,4,4.
TEST_F(VisaComFacets, MoveChecksBothOffsetsThenSpacesAndWidths) {
  const std::wstring too_far = L"Address space offset is greater than the 32-bit maximum value supported by VISA-COM.";
  ExpectIoError(session_.Move(0, 0, 0, 0, 0x80000000, 3, 4), too_far);
  ExpectIoError(session_.Move(0, 0, 0, 0, 0, 3, 4), L"Unsupported VISA data width.");
  ExpectIoError(session_.Move(12, 0, 0, 0, 0, 0, 4), L"Unsupported VISA address space.");
  LONG job = 0;
  ExpectIoError(session_.MoveAsync(0, 0, 0, 0, 0, 0, 4, &job),
                L"The VISA-COM session does not support the MoveAsync operation.");
  EXPECT_TRUE(object_.log.empty());
  EXPECT_EQ(session_.Move(0, 1, 0, 5, 2, 2, 4), S_OK);
  EXPECT_EQ(object_.log, (Calls{"Move(1,1,1,11,2,4,4)"}));
}

// The fake returns two elements, 1 and 2, of the four asked for. Only those are copied, so the
// buffer's last two slots keep their 9s. Null buffers and array pointers are refused without a
// call to VISA-COM, and space 0 arrives as 1.
TEST_F(VisaComFacets, TheBufferFormOfMoveInCopiesNoMoreThanWasRead) {
  USHORT buffer[4] = {9, 9, 9, 9};
  object_.returned_elements = 2;  // fewer than asked for
  EXPECT_EQ(session_.MoveIn16(0, 8, 4, buffer), S_OK);
  EXPECT_EQ(std::vector<USHORT>(buffer, buffer + 4), (std::vector<USHORT>{1, 2, 9, 9}));
  ExpectNullPointer(session_.MoveIn16(0, 8, 4, static_cast<USHORT*>(nullptr)), L"MoveIn16", L"pBuf");
  ExpectNullPointer(session_.MoveIn32(0, 8, 4, static_cast<SAFEARRAY**>(nullptr)), L"MoveIn32", L"ppsaBuf");
  EXPECT_EQ(object_.log, (Calls{"MoveIn16(1,8,4)"}));
}

// On success the CSafeArray object now holds the fake's three-element array in place of the
// one-element array it held. The refused offset leaves that array in place.
TEST_F(VisaComFacets, TheArrayObjectOfMoveInTakesTheNewArray) {
  CSafeArray array(SafeArrayCreateVector(VT_UI1, 0, 1));
  object_.returned_elements = 3;
  EXPECT_EQ(session_.MoveIn8(0, 0, 3, array), S_OK);
  ASSERT_TRUE(array.Get());
  EXPECT_EQ(array.Get()->rgsabound[0].cElements, 3u);
  ExpectIoError(session_.MoveIn8(0, 0x80000000, 3, array),
                L"Address space offset is greater than the 32-bit maximum value supported by VISA-COM.");
  EXPECT_EQ(array.Get()->rgsabound[0].cElements, 3u);  // a failed move leaves the object alone
}

// The log shows the three values sent, with space 1 arriving as 2. A count of -1 fails while
// building the array and never reaches VISA-COM. A 64-bit move with a valid buffer is refused for
// lack of 64-bit support.
TEST_F(VisaComFacets, TheBufferFormOfMoveOutSendsACopyOfCountElements) {
  const ULONG values[3] = {4, 5, 6};
  EXPECT_EQ(session_.MoveOut32(1, 12, 3, values), S_OK);
  ExpectIoError(session_.MoveOut8(0, 0, -1, reinterpret_cast<const BYTE*>(values)), L"MoveOut8 could not allocate SAFEARRAY.");
  const ULONGLONG wide[1] = {1};
  ExpectNullPointer(session_.MoveOut64(0, 0, 1, static_cast<const ULONGLONG*>(nullptr)), L"MoveOut64", L"pBuf");
  ExpectIoError(session_.MoveOut64(0, 0, 1, wide),
                L"The VISA-COM session does not support 64-bit register-based operations.");
  EXPECT_EQ(object_.log, (Calls{"MoveOut32(2,12,3):4 5 6 "}));
}

// The forms that build an array of their own answer S_OK for any success of
// the component; the forms that pass the caller's array pass its code on.
TEST_F(VisaComFacets, BufferFormsOfMoveOutAndWriteAsyncAnswerSOkOnSuccess) {
  const BYTE bytes[4] = {1, 2, 3, 4};
  const USHORT shorts[2] = {1, 2};
  const ULONG longs[1] = {1};
  CSafeArray array(SafeArrayCreateVector(VT_UI1, 0, 4));
  LONG job = 0;
  struct Row {
    const char* form;
    std::function<HRESULT()> call;
    bool passes_code_on;
  };
  // passes_code_on marks the one form that sends the caller's own array. Each row runs once for
  // S_FALSE and once for VISA_S_MAX_COUNT as the fake's success code.
  const Row rows[] = {
      {"MoveOut8 buffer", [&] { return session_.MoveOut8(0, 0, 4, bytes); }, false},
      {"MoveOut16 buffer", [&] { return session_.MoveOut16(0, 0, 2, shorts); }, false},
      {"MoveOut32 buffer", [&] { return session_.MoveOut32(0, 0, 1, longs); }, false},
      {"WriteAsync buffer", [&] { return session_.WriteAsync(bytes, 4, &job); }, false},
      {"MoveOut8 array", [&] { return session_.MoveOut8(0, 0, 4, array.Get()); }, true},
  };
  for (const HRESULT success : {S_FALSE, VISA_S_MAX_COUNT}) {
    object_.transfer_success = success;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.form);
      EXPECT_EQ(row.call(), row.passes_code_on ? success : S_OK);
    }
  }
}

// The array the buffer form of WriteAsync makes is destroyed after the call
// unless the component took it over; either way the component got the bytes.
TEST_F(VisaComFacets, TheBufferFormOfWriteAsyncLeavesNoArrayBehind) {
  const BYTE bytes[3] = {7, 8, 9};
  LONG job = 0;
  // The fake either keeps the array it was sent or only copies it. In both cases its written array
  // holds the three bytes. The leak check after the loop shows that no array was left unfreed in
  // either case.
  for (const bool takes : {true, false}) {
    SCOPED_TRACE(takes);
    object_.takes_written_array = takes;
    EXPECT_EQ(session_.WriteAsync(bytes, 3, &job), S_OK);
    ASSERT_TRUE(object_.written.Get());
    EXPECT_EQ(std::string(static_cast<const char*>(object_.written.Get()->pvData), 3), "\x07\x08\x09");
  }
#if VQ_LEAK_CHECKS
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(VisaComFacets, ByteOrderGoesAsAutomationBooleans) {
  bool big = false;
  EXPECT_EQ(session_.SetSourceBigEndian(true), S_OK);
  EXPECT_EQ(session_.GetSourceBigEndian(&big), S_OK);
  EXPECT_TRUE(big);
  EXPECT_EQ(session_.SetDestinationBigEndian(false), S_OK);
  EXPECT_EQ(session_.SetSourceIncrement(0), S_OK);
  ExpectNullPointer(session_.GetDestinationBigEndian(nullptr), L"GetDestinationBigEndian", L"pbBigEndian");
  ExpectNullPointer(session_.GetSourceIncrement(nullptr), L"GetSourceIncrement", L"plIncrement");
  // true goes to VISA-COM as -1 and false as 0, the automation boolean values. The null-pointer
  // getters add nothing to the log.
  EXPECT_EQ(object_.log,
            (Calls{"put_SourceBigEndian(-1)", "put_DestinationBigEndian(0)", "put_SourceIncrement(0)"}));
}

TEST_F(VisaComFacets, FreeMemoryTakesBackTheZeroExtendedOffsetAllocateMemoryGave) {
  ULONGLONG offset = 0;
  // AllocateMemory widens the 32-bit -16 to 0xFFFFFFF0 without sign extension, and FreeMemory
  // narrows it back to -16. A size of 0x80000000 is refused with the offset text. Without shared
  // register support, FreeMemory is refused after the reopen.
  object_.allocated_offset = -16;  // 0xFFFFFFF0
  EXPECT_EQ(session_.AllocateMemory(64, &offset), S_OK);
  EXPECT_EQ(offset, 0xFFFFFFF0ull);
  EXPECT_EQ(session_.FreeMemory(offset), S_OK);
  EXPECT_EQ(object_.log, (Calls{"AllocateMemory(64)", "FreeMemory(-16)"}));
  ExpectIoError(session_.AllocateMemory(0x80000000, &offset),
                L"Address space offset is greater than the 32-bit maximum value supported by VISA-COM.");
  ExpectNullPointer(session_.AllocateMemory(1, nullptr), L"AllocateMemory", L"pullOffset");
  object_.offers_shared_register = false;
  Open();
  ExpectIoError(session_.FreeMemory(0),
                L"The VISA-COM session does not support shared memory register-based operations.");
}

// --- Events, asynchronous transfers, triggers ----------------------------------

TEST_F(VisaComFacets, EventCallsReachVisaComTranslated) {
  // The log shows each accepted call with its values translated: DisableEvent(15, 3, 77) arrives
  // as (-1, -1, 77), with the last argument unchanged. InstallHandler with a null handler is still
  // passed on. Each refused call adds nothing to the log.
  EXPECT_EQ(session_.EnableEvent(0, 0, 0), S_OK);
  EXPECT_EQ(session_.DisableEvent(15, 3, 77), S_OK);
  EXPECT_EQ(session_.WaitOnEvent(10, 14, 0, nullptr), S_OK);
  EXPECT_EQ(session_.InstallHandler(4, nullptr, 5, 0), S_OK);
  ExpectIoError(session_.EnableEvent(3, 99, 0), L"Unsupported VISA event type.");  // before the mechanism
  ExpectIoError(session_.DiscardEvents(0, 4, 0), L"Unsupported VISA event mechanism.");
  ExpectIoError(session_.UninstallHandler(16, 0, 0), L"Unsupported VISA event type.");
  EXPECT_EQ(object_.log, (Calls{"EnableEvent(1073684489,1,0)", "DisableEvent(-1,-1,77)",
                                "WaitOnEvent(10,1073709055,0)", "InstallHandler(-1073799154,5,0)"}));
}

TEST_F(VisaComFacets, AsynchronousTransfersAndTriggers) {
  // The job ids 7 and 8 are the fake's own. Changing bytes[0] after WriteAsync leaves the fake's
  // copy at 1. A count of -1 fails with message 20, not 42, and reports the allocation text.
  // Trigger 3 arrives as 5, while 4 is refused. Once the fake offers no asynchronous interface,
  // both transfers are refused after the reopen.
  BYTE bytes[3] = {1, 2, 3};
  LONG job = 0;
  EXPECT_EQ(session_.ReadAsync(bytes, 3, &job), S_OK);
  EXPECT_EQ(job, 7);
  EXPECT_EQ(session_.WriteAsync(static_cast<const BYTE*>(bytes), 3, &job), S_OK);
  EXPECT_EQ(job, 8);
  bytes[0] = 99;  // the transfer has a copy of its own
  ASSERT_TRUE(object_.written.Get());
  EXPECT_EQ(static_cast<BYTE*>(object_.written.Get()->pvData)[0], 1);
  ExpectNullPointer(session_.ReadAsync(nullptr, 3, &job), L"ReadAsync", L"pBuf");
  ExpectNullPointer(session_.WriteAsync(static_cast<const BYTE*>(bytes), 3, nullptr), L"WriteAsync", L"pJobId");
  ExpectNullPointer(session_.WriteAsync(static_cast<SAFEARRAY**>(nullptr), 3, &job), L"WriteAsync", L"ppsaBuf");
  EXPECT_EQ(session_.WriteAsync(static_cast<const BYTE*>(bytes), -1, &job), kOutOfMemory);
  EXPECT_EQ(reporter_.LastDetail(), L"Could not allocate SAFEARRAY memory for WriteAsync.");
  reporter_.Clear();
  EXPECT_EQ(session_.AssertTrigger(3), S_OK);
  ExpectIoError(session_.AssertTrigger(4), L"Unsupported VISA trigger protocol.");
  EXPECT_EQ(object_.log, (Calls{"ReadAsync(3)", "WriteAsync(3)", "AssertTrigger(5)"}));
  object_.offers_async = false;
  Open();
  const std::wstring no_async = L"The VISA-COM session does not support asynchronous messaging operations.";
  ExpectIoError(session_.ReadAsync(bytes, 3, &job), no_async);
  ExpectIoError(session_.WriteAsync(static_cast<const BYTE*>(bytes), 3, &job), no_async);
}

// --- Writes --------------------------------------------------------------------

// The text form takes a COM string, where empty and null are one value: both
// are refused. The string form sends an empty text as it is.
TEST_F(VisaComFacets, AnEmptyComStringIsRefusedAndAnEmptyStringIsSent) {
  // A CBstr of "" holds a real pointer. Both it and a null BSTR are refused under the parameter
  // bstrBuf, by both write forms, and the written count stays -1. An empty std::wstring is sent as
  // an empty WriteString with a count of 0. "*IDN?" reports a count of 5.
  const CBstr empty(L"");
  ASSERT_NE(empty.Get(), nullptr);
  LONG written = -1;
  for (const BSTR text : {empty.Get(), static_cast<BSTR>(nullptr)}) {
    ExpectNullPointer(session_.LowLevelWriteStringNoPoll(text, &written, kKeepTimeout), L"LowLevelWriteStringNoPoll",
                      L"bstrBuf");
    ExpectNullPointer(session_.LowLevelWriteString(text, &written, kKeepTimeout), L"LowLevelWriteStringNoPoll",
                      L"bstrBuf");
  }
  EXPECT_EQ(written, -1);
  EXPECT_TRUE(object_.log.empty());
  EXPECT_EQ(session_.LowLevelWriteStringNoPoll(std::wstring(), &written, kKeepTimeout), S_OK);
  EXPECT_EQ(written, 0);
  const CBstr text(L"*IDN?");
  EXPECT_EQ(session_.LowLevelWriteStringNoPoll(text.Get(), &written, kKeepTimeout), S_OK);
  EXPECT_EQ(written, 5);
  EXPECT_EQ(object_.log, (Calls{"WriteString()", "WriteString(*IDN?)"}));
}

// --- Closed session -----------------------------------------------------------

TEST_F(VisaComFacets, AClosedSessionReportsMessage12AndTouchesNoInterface) {
  // A session that was closed and one that was never opened give the same answer. Every listed
  // call returns kNotConnectedHResult, including In64 with a null pointer. The empty log shows
  // that none of them reached the fake object.
  ASSERT_EQ(session_.Close(), S_OK);
  object_.log.clear();
  CVisaComSession never_opened;
  ULONG u32 = 0;
  LONG value = 0;
  BYTE byte = 0;
  ULONGLONG offset = 0;
  std::wstring text;
  for (CVisaComSession* closed : {static_cast<CVisaComSession*>(&session_), &never_opened}) {
    EXPECT_EQ(closed->GetAttribute(kId, &u32), kNotConnectedHResult);
    EXPECT_EQ(closed->GetAttribute(kId, text), kNotConnectedHResult);
    EXPECT_EQ(closed->SetAttribute(kId, true), kNotConnectedHResult);
    EXPECT_EQ(closed->GetResourceName(text), kNotConnectedHResult);
    EXPECT_EQ(closed->GetLastStatus(&value), kNotConnectedHResult);
    EXPECT_EQ(closed->SetProtocol(0), kNotConnectedHResult);
    EXPECT_EQ(closed->In8(0, 0, &byte), kNotConnectedHResult);
    EXPECT_EQ(closed->In64(0, 0, nullptr), kNotConnectedHResult);
    EXPECT_EQ(closed->Move(0, 0, 0, 0, 0, 0, 1), kNotConnectedHResult);
    EXPECT_EQ(closed->AllocateMemory(1, &offset), kNotConnectedHResult);
    EXPECT_EQ(closed->FreeMemory(0), kNotConnectedHResult);
    EXPECT_EQ(closed->EnableEvent(0, 0, 0), kNotConnectedHResult);
    EXPECT_EQ(closed->GetMaximumQueueLength(&value), kNotConnectedHResult);
    EXPECT_EQ(closed->ReadAsync(&byte, 1, &value), kNotConnectedHResult);
    EXPECT_EQ(closed->AssertTrigger(0), kNotConnectedHResult);
  }
  EXPECT_TRUE(object_.log.empty());
}

TEST_F(VisaComFacets, WithoutVisaComObjectsAHeldReporterReportsMessage12) {
  CAttachedVisaComSession generic_only;
  // Opening on a null object succeeds and keeps the reporter. Each of the three calls below then
  // reports ReportNotConnected through it, including WriteAsync with a null buffer.
  ASSERT_EQ(generic_only.Open(nullptr, reporter_), S_OK);
  reporter_.Clear();
  LONG value = 0;
  EXPECT_EQ(generic_only.WaitOnEvent(0, 0, 0, nullptr), kNotConnectedHResult);
  EXPECT_EQ(generic_only.GetInterfaceNumber(nullptr), kNotConnectedHResult);  // before the pointer check
  EXPECT_EQ(generic_only.WriteAsync(static_cast<const BYTE*>(nullptr), 1, &value), kNotConnectedHResult);
  EXPECT_EQ(reporter_.Operations(), (std::vector<std::string>(3, "ReportNotConnected")));
}

}  // namespace
}  // namespace iosession_test
