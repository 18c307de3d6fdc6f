// The attribute table as callers see it through GetAttribute and
// SetAttribute: defaults, accepted and refused values, read-only and
// inapplicable attributes, and the variant types of both directions.
#include <climits>
#include <span>

#include "pseudo_terminal_support.h"
#include "session_support.h"

namespace {

// Tests how the session's attribute table answers GetAttribute and SetAttribute, by running tables
// of rows against a live session. CheckRows reads each row's variant type and default value. For a
// read-only row it expects a set to be refused. For a writable row it tries the refused value and
// checks that the default survives, then sets the accepted value and reads it back. CheckFixedRows
// checks settings that must be refused while the value read stays the same. Every session gets the
// common rows, and the socket and serial tests add their own tables. The remaining tests cover
// unknown ids, strings, variant widths, switches and the typed properties that share the table.
struct AttributeRow {
  int line;
  LONG id;
  VARTYPE vt;          // what GetAttribute answers
  ULONG default_value;
  bool writable;
  LONG good;           // set as VT_I4, read back
  LONG bad;            // refused as VT_I4 (writable rows), or kNoBadValue
};

// INT_MIN is a marker that makes CheckRows skip the refused-value step, so INT_MIN itself can
// never be tested as a bad value through these rows.
constexpr LONG kNoBadValue = INT_MIN;

// Rows every resource has, then those of sockets, then those of serial ports.
const AttributeRow kCommonRows[] = {
    {__LINE__, VISA_ATTR_TMO_VALUE, VT_UI4, 2000, true, 5000, kNoBadValue},
    {__LINE__, VISA_ATTR_TERMCHAR, VT_UI1, '\n', true, '\r', 256},
    {__LINE__, VISA_ATTR_TERMCHAR_EN, VT_BOOL, 0, true, 1, 2},
    {__LINE__, VISA_ATTR_SEND_END_EN, VT_BOOL, 1, true, 0, -1},
    {__LINE__, VISA_ATTR_IO_PROT, VT_UI2, VISA_PROT_NORMAL, true, VISA_PROT_4882_STRS, VISA_PROT_HS488},
    {__LINE__, VISA_ATTR_MAX_QUEUE_LENGTH, VT_UI4, 50, true, 10, 0},
    {__LINE__, VISA_ATTR_RSRC_LOCK_STATE, VT_UI4, VISA_NO_LOCK, false, 0, 0},
    {__LINE__, VISA_ATTR_RSRC_MANF_ID, VT_UI2, 0x0F1E, false, 0, 0},
    {__LINE__, VISA_ATTR_AVAIL_NUM, VT_UI4, 0, false, 0, 0},
};
// Rows only a socket session answers; on a serial session VISA_ATTR_TCPIP_NODELAY is expected to
// be unsupported.
const AttributeRow kSocketRows[] = {
    {__LINE__, VISA_ATTR_INTF_TYPE, VT_UI2, VISA_INTF_TCPIP, false, 0, 0},
    {__LINE__, VISA_ATTR_INTF_NUM, VT_UI2, 0, false, 0, 0},
    {__LINE__, VISA_ATTR_TCPIP_NODELAY, VT_BOOL, 1, true, 0, 3},
    {__LINE__, VISA_ATTR_TCPIP_KEEPALIVE, VT_BOOL, 0, true, 1, 3},
};
// In the DATA_BITS and PARITY rows, good equals the default, so their set-and-read-back shows only
// that the value is accepted, not that it changes.
const AttributeRow kSerialRows[] = {
    {__LINE__, VISA_ATTR_INTF_TYPE, VT_UI2, VISA_INTF_ASRL, false, 0, 0},
    {__LINE__, VISA_ATTR_ASRL_BAUD, VT_UI4, 9600, true, 38400, 0},
    {__LINE__, VISA_ATTR_ASRL_DATA_BITS, VT_UI2, 8, true, 8, 9},
    {__LINE__, VISA_ATTR_ASRL_PARITY, VT_UI2, VISA_ASRL_PARITY_NONE, true, VISA_ASRL_PARITY_NONE, 5},
    {__LINE__, VISA_ATTR_ASRL_STOP_BITS, VT_UI2, VISA_ASRL_STOP_ONE, true, VISA_ASRL_STOP_TWO, 15},
    {__LINE__, VISA_ATTR_ASRL_FLOW_CNTRL, VT_UI2, VISA_ASRL_FLOW_NONE, true, VISA_ASRL_FLOW_XON_XOFF, 4},
    {__LINE__, VISA_ATTR_ASRL_END_IN, VT_UI2, VISA_ASRL_END_NONE, true, VISA_ASRL_END_LAST_BIT, VISA_ASRL_END_TERMCHAR},
    {__LINE__, VISA_ATTR_ASRL_END_OUT, VT_UI2, VISA_ASRL_END_NONE, true, VISA_ASRL_END_BREAK, VISA_ASRL_END_LAST_BIT},
};

// Compares each default before setting anything, so it needs a freshly opened session. Otherwise a
// row's id would have to stay out of earlier rows' sets.
void CheckRows(IVisaSession* session, std::span<const AttributeRow> rows) {
  for (const AttributeRow& row : rows) {
    // Tags any failure with the source line of its row.
    SCOPED_TRACE(row.line);
    CVariant value;
    // An ASSERT inside a void helper returns only from CheckRows, so a failed read skips the later
    // rows but the calling test goes on.
    ASSERT_EQ(session->GetAttribute(row.id, &value), S_OK);
    EXPECT_EQ(value.vt, row.vt);
    EXPECT_EQ(GetNumber(session, row.id), row.default_value);
    if (!row.writable) {
      // Read-only rows carry 0 in good, and that value serves as the attempted write.
      EXPECT_EQ(SetNumber(session, row.id, row.good), VISA_E_ATTRIBUTE_READ_ONLY);
      continue;
    }
    if (row.bad != kNoBadValue) {
      EXPECT_EQ(SetNumber(session, row.id, row.bad), VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED);
      // A refused set must leave the default. For example, TERMCHAR refuses 256, which does not
      // fit its VT_UI1, and still reads '\n'.
      EXPECT_EQ(GetNumber(session, row.id), row.default_value);
    }
    EXPECT_EQ(SetNumber(session, row.id, row.good), S_OK);
    // The cast compares bit patterns, so a negative good value would have to read back as its
    // unsigned equivalent.
    EXPECT_EQ(GetNumber(session, row.id), static_cast<ULONG>(row.good));
  }
}

TEST_F(TcpSessionTest, SocketAttributesFollowTheTable) {
  CheckRows(session_.Get(), kCommonRows);
  CheckRows(session_.Get(), kSocketRows);
}

// The serial session needs its own registry root and pseudo terminal, and both outlive the session
// declared after them.
TEST(SerialAttributes, SerialAttributesFollowTheTable) {
  ScopedRegistryRoot registry;
  PseudoTerminal pty;
  ComPtr<IVisaSession> session;
  ASSERT_EQ(OpenSession(pty.ResourceName(), &session), S_OK);
  CheckRows(session.Get(), kCommonRows);
  CheckRows(session.Get(), kSerialRows);
  // A socket-only attribute is refused as not supported, not as a bad value.
  EXPECT_EQ(SetNumber(session.Get(), VISA_ATTR_TCPIP_NODELAY, 1), VISA_E_ATTRIBUTE_NOT_SUPPORTED);
}

// One refused set, with the value that must read the same before and after it.
struct FixedRow {
  int line;
  LONG id;
  LONG value;     // a set of it is refused with status
  HRESULT status;
  ULONG reads;    // before and after
};

// What the resource always does reads as it is; a set that would store a value
// without its effect is refused.
void CheckFixedRows(IVisaSession* session, std::span<const FixedRow> rows) {
  for (const FixedRow& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(GetNumber(session, row.id), row.reads);
    // Refusal must not store the value: the read after the set still expects row.reads.
    EXPECT_EQ(SetNumber(session, row.id, row.value), row.status);
    EXPECT_EQ(GetNumber(session, row.id), row.reads);
  }
}

// SUPPRESS_END_EN is refused even when the write is 0, the value it already reads.
const FixedRow kCommonFixedRows[] = {
    {__LINE__, VISA_ATTR_SUPPRESS_END_EN, 1, VISA_E_ATTRIBUTE_NOT_SUPPORTED, 0},
    {__LINE__, VISA_ATTR_SUPPRESS_END_EN, 0, VISA_E_ATTRIBUTE_NOT_SUPPORTED, 0},
};
// END_IN with TERMCHAR is refused on serial ports, and the read stays END_NONE.
const FixedRow kSerialFixedRows[] = {
    {__LINE__, VISA_ATTR_ASRL_END_IN, VISA_ASRL_END_TERMCHAR, VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED, VISA_ASRL_END_NONE},
};

TEST_F(TcpSessionTest, SettingsWithoutAnEffectAreRefused) { CheckFixedRows(session_.Get(), kCommonFixedRows); }

TEST(SerialAttributes, SettingsWithoutAnEffectAreRefused) {
  ScopedRegistryRoot registry;
  PseudoTerminal pty;
  ComPtr<IVisaSession> session;
  ASSERT_EQ(OpenSession(pty.ResourceName(), &session), S_OK);
  CheckFixedRows(session.Get(), kCommonFixedRows);
  CheckFixedRows(session.Get(), kSerialFixedRows);
}

TEST_F(TcpSessionTest, UnknownAndInapplicableAttributesAreNotSupported) {
  CVariant value;
  // An id the table does not know is refused as not supported.
  EXPECT_EQ(session_->GetAttribute(0x3FFF9999, &value), VISA_E_ATTRIBUTE_NOT_SUPPORTED);
  // A serial attribute on a socket session is refused for both get and set.
  EXPECT_EQ(session_->GetAttribute(VISA_ATTR_ASRL_BAUD, &value), VISA_E_ATTRIBUTE_NOT_SUPPORTED);
  EXPECT_EQ(SetNumber(session_.Get(), VISA_ATTR_ASRL_BAUD, 9600), VISA_E_ATTRIBUTE_NOT_SUPPORTED);
  // A null output variant is rejected with E_POINTER before any lookup.
  EXPECT_EQ(session_->GetAttribute(VISA_ATTR_TMO_VALUE, nullptr), E_POINTER);
}

TEST_F(TcpSessionTest, TextAttributesAreReadOnlyStrings) {
  EXPECT_EQ(GetText(session_.Get(), VISA_ATTR_TCPIP_HOSTNAME), L"127.0.0.1");
  EXPECT_EQ(GetText(session_.Get(), VISA_ATTR_RSRC_MANF_NAME), L"vqVisaCom");
  CVariant text;
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(L"other");
  // A string written to a read-only attribute reports READ_ONLY, not a type mismatch.
  EXPECT_EQ(session_->SetAttribute(VISA_ATTR_RSRC_NAME, text), VISA_E_ATTRIBUTE_READ_ONLY);
  // A string written to a numeric, writable attribute is refused as an unsupported value.
  EXPECT_EQ(session_->SetAttribute(VISA_ATTR_TMO_VALUE, text), VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED);
}

TEST_F(TcpSessionTest, SignedVariantOfTheSameWidthKeepsItsBits) {
  // A VT_I4 of -1 keeps its 32 bits and is stored as 0xFFFFFFFF, which the timeout property
  // reports as VISA_TIMEOUT_INFINITE.
  ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_TMO_VALUE, -1), S_OK);
  CVariant value;
  ASSERT_EQ(session_->GetAttribute(VISA_ATTR_TMO_VALUE, &value), S_OK);
  EXPECT_EQ(value.vt, VT_UI4);
  EXPECT_EQ(value.ulVal, 0xFFFFFFFFu);
  LONG timeout = 0;
  ASSERT_EQ(session_->get_Timeout(&timeout), S_OK);
  EXPECT_EQ(timeout, VISA_TIMEOUT_INFINITE);

  // 0x80000000 is negative as a LONG but must read back as the unsigned 0x80000000.
  ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_MAX_QUEUE_LENGTH, static_cast<LONG>(0x80000000u)), S_OK);
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_MAX_QUEUE_LENGTH), 0x80000000u);

  CVariant wide;
  wide.vt = VT_I8;
  // A 64-bit value above the 32-bit range is refused, and so is VT_I8 -1. Only a signed variant of
  // the same width keeps its bits.
  wide.llVal = 0x100000000LL;
  EXPECT_EQ(session_->SetAttribute(VISA_ATTR_TMO_VALUE, wide), VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED);
  wide.llVal = -1;
  EXPECT_EQ(session_->SetAttribute(VISA_ATTR_TMO_VALUE, wide), VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED);
}

TEST_F(TcpSessionTest, SwitchesTakeBooleansAndZeroOrOne) {
  CVariant on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  // VARIANT_TRUE, whose value is -1, is accepted for a switch as VT_BOOL, although the table
  // refuses -1 and 2 as VT_I4 for switches.
  ASSERT_EQ(session_->SetAttribute(VISA_ATTR_TERMCHAR_EN, on), S_OK);
  VARIANT_BOOL enabled = VARIANT_FALSE;
  ASSERT_EQ(message_->get_TerminationCharacterEnabled(&enabled), S_OK);
  EXPECT_EQ(enabled, VARIANT_TRUE);
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_FALSE), S_OK);
  // The property setter writes through the same table, so the numeric read sees 0.
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_TERMCHAR_EN), 0u);
}

TEST_F(TcpSessionTest, PropertiesGoThroughTheTable) {
  // The property applies the table's checks: FDC is refused, just as SetAttribute refuses HS488.
  EXPECT_EQ(message_->put_IOProtocol(VISA_PROT_FDC), VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED);
  EXPECT_EQ(message_->put_IOProtocol(VISA_PROT_4882_STRS), S_OK);
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_IO_PROT), static_cast<ULONG>(VISA_PROT_4882_STRS));
  ComPtr<IEventManager> events;
  ASSERT_EQ(session_.As(&events), S_OK);
  // A queue length of 0 is refused through the property, as in the VISA_ATTR_MAX_QUEUE_LENGTH row.
  EXPECT_EQ(events->put_MaximumQueueLength(0), VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED);
  ASSERT_EQ(events->put_MaximumQueueLength(7), S_OK);
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_MAX_QUEUE_LENGTH), 7u);
}

}  // namespace
