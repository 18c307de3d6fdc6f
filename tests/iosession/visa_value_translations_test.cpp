// The translation tables toward VISA-COM and back: every row, and each
// refusal with its detail and its untouched out-value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "iosession/visa_value_translations.h"
#include "recording_error_reporter.h"

namespace {

// Every refused value must return exactly this status, the one the recording reporter's ResultOf
// gives for 42, so the comparison follows the reporter's own mapping instead of a literal HRESULT.
const HRESULT kIoError = CRecordingErrorReporter::ResultOf(42);

// One table: its translation as a LONG-valued function, its rows and the
// values it refuses.
struct Table {
  // Passed to SCOPED_TRACE so a failing expectation names its table.
  const char* name;
  // Always LONG-typed, through Widened, so that tables whose translators have different out types
  // fit in one vector.
  std::function<HRESULT(LONG, LONG*, IErrorReporter&)> translate;
  // Pairs of (input, expected VISA-COM value); an input may be missing, as 3 is for EventType, and
  // then it must appear in refused.
  std::vector<std::pair<LONG, LONG>> rows;
  // Inputs each expected to fail with kIoError, leave the out-value alone and add one report.
  std::vector<LONG> refused;
  // The detail text the reporter must hold after each refusal of this table.
  const wchar_t* refusal;
};

// Adapts a translator whose out-parameter is a narrower T to the shared LONG signature.
template <class T>
std::function<HRESULT(LONG, LONG*, IErrorReporter&)> Widened(HRESULT (*translate)(LONG, T*, IErrorReporter&)) {
  return [translate](LONG value, LONG* out, IErrorReporter& reporter) {
    // The narrow value is seeded from *out, so a refusal that writes nothing widens the caller's
    // sentinel back unchanged: 77 becomes 77 as T, stays untouched, and *out is 77 again.
    T narrow = static_cast<T>(*out);
    const HRESULT hr = translate(value, &narrow, reporter);
    *out = narrow;
    return hr;
  };
}

// The refused lists bracket each table with -1 below and the first value past its rows, and they
// also cover gaps such as TriggerProtocol's 4 even though its input 3 maps to 5.
std::vector<Table> TablesToVisaCom() {
  return {
      {"IoProtocol", Widened(IoProtocolToVisaCom), {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}, {-1, 5},
       L"Unsupported VISA I/O protocol."},
      {"TriggerProtocol", Widened(TriggerProtocolToVisaCom), {{0, 0}, {1, 1}, {2, 2}, {3, 5}}, {-1, 4, 5},
       L"Unsupported VISA trigger protocol."},
      {"AccessMode", Widened(AccessModeToVisaCom), {{0, 1}, {1, 2}}, {-1, 2}, L"Unsupported VISA session access mode."},
      {"AddressSpace", Widened(AddressSpaceToVisaCom),
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 10}, {5, 11}, {6, 12}, {7, 13}, {8, 14}, {9, 15}, {10, 16}, {11, 9}},
       {-1, 12}, L"Unsupported VISA address space."},
      {"DataWidth", Widened(DataWidthToVisaCom), {{0, 1}, {1, 2}, {2, 4}}, {-1, 3, 4}, L"Unsupported VISA data width."},
      {"EventMechanism", Widened(EventMechanismToVisaCom), {{0, 1}, {1, 2}, {2, 4}, {3, -1}}, {-1, 4},
       L"Unsupported VISA event mechanism."},
      {"EventType", Widened(EventTypeToVisaCom),
       {{0, 0x3FFF2009}, {1, LONG(0xBFFF200Au)}, {2, 0x3FFF200B}, {4, LONG(0xBFFF200Eu)}, {5, 0x3FFF2012},
        {6, 0x3FFF2013}, {7, 0x3FFF2014}, {8, 0x3FFF201D}, {9, 0x3FFF201E}, {10, 0x3FFF2020},
        {11, LONG(0xBFFF2021u)}, {12, 0x3FFF2036}, {13, 0x3FFF2037}, {14, 0x3FFF7FFF}, {15, -1}},
       {-1, 3, 16}, L"Unsupported VISA event type."},
  };
}

// For each table, every row must succeed without a report, then each refusal must add exactly one
// report; the final size check proves both together.
TEST(VisaValueTranslations, EveryRowTowardVisaComAndEachRefusal) {
  for (const Table& table : TablesToVisaCom()) {
    SCOPED_TRACE(table.name);
    CRecordingErrorReporter reporter;
    for (const auto& [value, visa_com] : table.rows) {
      // 12345 is a sentinel, so a success that never writes the out-value fails unless a row
      // really expects it.
      LONG out = 12345;
      EXPECT_EQ(table.translate(value, &out, reporter), S_OK) << value;
      EXPECT_EQ(out, visa_com) << value;
    }
    EXPECT_TRUE(reporter.Reports().empty());
    for (LONG value : table.refused) {
      // The sentinel 77 shows that a refusal does not touch the out-value.
      LONG out = 77;
      EXPECT_EQ(table.translate(value, &out, reporter), kIoError) << value;
      EXPECT_EQ(out, 77) << value;
      EXPECT_EQ(reporter.LastDetail(), table.refusal);
    }
    EXPECT_EQ(reporter.Reports().size(), table.refused.size());
  }
}

// IoProtocolFromVisaCom inverts the toward-VISA-COM protocol table: VISA-COM 1..5 becomes 0..4, so
// 3 gives 2.
TEST(VisaValueTranslations, EveryRowFromVisaCom) {
  CRecordingErrorReporter reporter;
  for (SHORT visa_com = 1; visa_com <= 5; ++visa_com) {
    LONG protocol = -1;
    EXPECT_EQ(IoProtocolFromVisaCom(visa_com, &protocol, reporter), S_OK);
    EXPECT_EQ(protocol, visa_com - 1);
  }
  // Values just outside 1..5 on both sides are refused, and the out-value keeps 9.
  for (SHORT refused : {SHORT(0), SHORT(6), SHORT(-1)}) {
    LONG protocol = 9;
    EXPECT_EQ(IoProtocolFromVisaCom(refused, &protocol, reporter), kIoError);
    EXPECT_EQ(protocol, 9);
    EXPECT_EQ(reporter.LastDetail(), L"Unsupported VISA I/O protocol.");
  }
  // InterfaceTypeFromVisaCom returns its answer with no status: 1..7 map to 0..6, and every other
  // value tried, including 0, 8, 9 and -1, gives 8.
  const std::vector<std::pair<SHORT, LONG>> interface_types = {
      {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {0, 8}, {8, 8}, {9, 8}, {-1, 8}};
  for (const auto& [visa_com, type] : interface_types) EXPECT_EQ(InterfaceTypeFromVisaCom(visa_com), type) << visa_com;
}

}  // namespace
