// Every reply format of the property table and of the model methods, run
// through the real scanf engine over an instrument buffer, with the driver's
// own enumeration formatter, into a destination of the type the driver's hook
// hands over.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "scripted_low_level_io_support.h"
#include "driver/quobel_methods.h"
#include "driver/reply_destination.h"
#include "formattedio/buffer/instr_buffer.h"
#include "formattedio/scanf/scanf_engine.h"
#include "platform/text_encoding.h"
#include "quobel_test_support.h"
#include "recording_error_reporter.h"

namespace {

// Checks the format against the storage of a T of the member's meaning, then
// scans `reply` (one message ended by END) into a T and compares it with
// `expected`.
template <class T>
void ExpectReplyScans(const wchar_t* format, const std::string& reply, T expected, Int16Meaning meaning) {
  SCOPED_TRACE(WideToNarrow(format) + " <- " + reply);
  EXPECT_TRUE(ReplyFormatStores(format, StorageOf<T>(meaning)));
  formattedio_test::CScriptedLowLevelIo io;
  io.AddMessage(reply);
  CRecordingErrorReporter reporter;
  CInstrBuffer buffer(&io, &reporter, "\r\n", "\n");
  ComPtr<Quobel> quobel = NewQuobel();
  T value{};
  EXPECT_EQ(CFormattedIo::Scanf(&buffer, quobel.Get(), format, &value), S_OK);
  EXPECT_EQ(value, expected);
  EXPECT_TRUE(reporter.Reports().empty());
}

using ReplyCheck = std::function<void(const wchar_t* format)>;

// A 16-bit value comes with the meaning of its member's row.
template <class T>
ReplyCheck Scans(std::string reply, T expected, Int16Meaning meaning = Int16Meaning::kNone) {
  return [reply = std::move(reply), expected, meaning](const wchar_t* format) {
    ExpectReplyScans(format, reply, expected, meaning);
  };
}

template <QuobelProperty P>
constexpr Int16Meaning kMeaningOf = PropertyValue<P>::kInt16Meaning;

// A reply as the instrument sends it, and the value the driver must read.
// Every property with a reply format has one; the type of each is the
// property's own value type.
ReplyCheck PropertyCheck(QuobelProperty property) {
  switch (property) {
    case QuobelProperty::OperatingMode: return Scans("MODE G\r\n", QuobelModeConstantConductance);
    case QuobelProperty::Dropout_Voltage: return Scans("DROP 12.5\r\n", 12.5);
    case QuobelProperty::SlowStartEnabled:
      return Scans("SLOW 1\r\n", VARIANT_TRUE, kMeaningOf<QuobelProperty::SlowStartEnabled>);
    case QuobelProperty::TransientFrequency: return Scans("FREQ 1.5E+03\r\n", 1500.0);
    case QuobelProperty::TransientDutyCycle: return Scans("DUTY 33\r\n", 33.0);
    case QuobelProperty::VoltageLimit: return Scans("VLIM 79.99\r\n", 79.99);
    case QuobelProperty::CurrentLimit: return Scans("ILIM 0.001\r\n", 0.001);
    case QuobelProperty::ActiveLevelSelect: return Scans("LVLSEL E\r\n", QuobelActiveLevelSelectExternalTTL);
    case QuobelProperty::Enable600WMode:
      return Scans("600W 0\r\n", VARIANT_BOOL{VARIANT_FALSE}, kMeaningOf<QuobelProperty::Enable600WMode>);
    case QuobelProperty::LevelA: return Scans("A 3.25\r\n", 3.25);
    case QuobelProperty::LevelB: return Scans("B -0.5\r\n", -0.5);
    default: return nullptr;
  }
}

ReplyCheck MethodCheck(QuobelMethod method) {
  switch (method) {
    case QuobelMethod::MeasureVoltage: return Scans("12.25\r\n", 12.25);
    case QuobelMethod::MeasureCurrent: return Scans("+8.0E-01\r\n", 0.8);
    case QuobelMethod::QuerySlewRate: return Scans("SLEW 10000\r\n", 10000.0);
    case QuobelMethod::QueryRange: return Scans("RANGE 1\r\n", QuobelRangeLow);
    case QuobelMethod::QueryInputTripRegister:
      return Scans("33\r\n", SHORT{0x21}, Int16MeaningOf(MethodId::IQuobel_QueryInputTripRegister));
    case QuobelMethod::QueryInputStateRegister:
      return Scans("-1\r\n", SHORT{-1}, Int16MeaningOf(MethodId::IQuobel_QueryInputStateRegister));
    default: return nullptr;
  }
}

// The destination type each property's hook passes must be the one its row's
// format stores, checked for every row at once.
template <size_t... I>
void ExpectPropertyStorages(std::index_sequence<I...>) {
  (
      [] {
        constexpr auto property = static_cast<QuobelProperty>(I);
        const CPropertyRow& row = PropertyRow(property);
        if (row.reply_format) {
          SCOPED_TRACE(WideToNarrow(row.key));
          EXPECT_TRUE(
              ReplyFormatStores(row.reply_format, StorageOf<PropertyValueType<property>>(kMeaningOf<property>)));
        }
      }(),
      ...);
}

}  // namespace

TEST(ReplyFormats, EveryPropertyReplyFormatReadsItsValueThroughTheEngine) {
  ExpectPropertyStorages(std::make_index_sequence<kPropertyCount>());
  for (size_t i = 0; i < kPropertyCount; ++i) {
    const CPropertyRow& row = PropertyRow(static_cast<QuobelProperty>(i));
    if (!row.reply_format) continue;
    SCOPED_TRACE(WideToNarrow(row.key));
    const ReplyCheck check = PropertyCheck(row.property);
    ASSERT_TRUE(check) << "no reply for a property that reads one";
    check(row.reply_format);
  }
}

TEST(ReplyFormats, EveryModelMethodReplyFormatReadsItsValueThroughTheEngine) {
  for (size_t i = 0; i < kModelMethodCount; ++i) {
    const CModelMethodRow& row = ModelMethodRow(static_cast<QuobelMethod>(i));
    if (!row.reply_format) continue;
    SCOPED_TRACE(WideToNarrow(row.command));
    const ReplyCheck check = MethodCheck(row.method);
    ASSERT_TRUE(check) << "no reply for a method that reads one";
    check(row.reply_format);
  }
}

TEST(ReplyFormats, AFormatStoresOnlyOneValueOfTheDestinationsStorage) {
  struct Row {
    const wchar_t* format;
    ReplyStorage storage;
    bool stores;
  };
  const Row rows[] = {
      {L"%lg", ReplyStorage::kDouble, true},
      {L"%lg", ReplyStorage::kFloat, false},
      {L"%g", ReplyStorage::kFloat, true},
      {L"%hd", ReplyStorage::kInt16, true},
      {L"%hd", ReplyStorage::kInt32, false},
      {L"%d", ReplyStorage::kInt32, true},
      {L"%bd", ReplyStorage::kByte, true},
      {L"%Id", ReplyStorage::kInt64, true},
      {L"MODE %{QuobelModeEnum}s", ReplyStorage::kInt32, true},
      {L"600W %{VARIANT_BOOL}s", ReplyStorage::kBoolean, true},
      {L"600W %{VARIANT_BOOL}s", ReplyStorage::kInt32, false},
      // A boolean and a 16-bit integer are both int16_t, and still never meet.
      {L"600W %{VARIANT_BOOL}s", ReplyStorage::kInt16, false},
      {L"%hd", ReplyStorage::kBoolean, false},
      // Only the exact name stores a 16-bit boolean, as in the engine; any
      // other spelling is a 32-bit enumeration.
      {L"%{variant_bool}s", ReplyStorage::kInt16, false},
      {L"%{variant_bool}s", ReplyStorage::kBoolean, false},
      {L"%{Variant_Bool}s", ReplyStorage::kInt32, true},
      {L"%Lg", ReplyStorage::kDouble, true},
      {L"%lf", ReplyStorage::kFloat, false},
      {L"%*d,%lg", ReplyStorage::kDouble, true},
      {L"%lg,%lg", ReplyStorage::kDouble, false},
      {L"SLEW", ReplyStorage::kDouble, false},
      {L"", ReplyStorage::kDouble, false},
      {L"%#d", ReplyStorage::kInt32, false},
      {L"%s", ReplyStorage::kInt32, false},
      {L"%,3lf", ReplyStorage::kDouble, false},
      {L"%lld", ReplyStorage::kInt64, false},  // does not split
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToNarrow(r.format));
    EXPECT_EQ(ReplyFormatStores(r.format, r.storage), r.stores);
  }
}
