// CRecordingErrorReporter: an IErrorReporter for tests that records every call (the
// operation's name, the message id it raises and its arguments as text) and
// returns the message's HRESULT. It formats no text and sets no thread error
// information.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "contracts/i_error_reporter.h"

// One recorded report; tests build expected records and compare them whole.
struct ReportRecord {
  std::string operation;           // "ReportUnexpectedResponse"
  LONG id = 0;                     // the message it raises; 0 for ReportText
  std::vector<std::wstring> args;  // every argument in declaration order, as text

  // The defaulted equality compares operation, id and every argument, so a vector of records can
  // be checked with one EXPECT_EQ.
  friend bool operator==(const ReportRecord&, const ReportRecord&) = default;
};

// Declared beside ReportRecord so GoogleTest finds it by argument-dependent lookup and prints
// records readably in failure output.
void PrintTo(const ReportRecord& record, std::ostream* os);

// Records accumulate in call order until Clear, and each instance keeps its own list. Every report
// other than ReportText and FormatMessageFromTable returns the table HRESULT of the id it records.
class CRecordingErrorReporter : public IErrorReporter {
 public:
  // The HRESULT of message `id` in the driver's message table (E_FAIL for an id it lacks).
  static HRESULT ResultOf(LONG id);

  // The returned reference sees later reports and is emptied by Clear.
  const std::vector<ReportRecord>& Reports() const { return reports_; }
  void Clear() { reports_.clear(); }
  // The operations recorded, in order.
  std::vector<std::string> Operations() const;
  // The last argument of the last report (its detail for most operations).
  std::wstring LastDetail() const;

  // Returns `hr` as passed rather than a table result.
  HRESULT ReportText(HRESULT hr, std::wstring_view text) override;
  // The inserts, in order, make up the whole args list.
  HRESULT ReportMessage(LONG id, InsertList inserts) override;
  HRESULT ReportMessageDetail(LONG id, std::wstring_view detail, InsertList inserts) override;
  // Each fixed-purpose report records a fixed id, whatever its arguments.
  HRESULT ReportModelNotSupported(std::wstring_view feature, std::wstring_view detail) override;
  HRESULT ReportMethodNotSupported(std::wstring_view method, std::wstring_view detail) override;
  HRESULT ReportPropertyNotSupported(std::wstring_view property, std::wstring_view detail) override;
  HRESULT ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter, bool value,
                                 std::wstring_view detail) override;
  // The value is recorded as decimal text, and the format, with null as empty, follows it in args.
  HRESULT ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter, LONG value, const char* format,
                                 std::wstring_view detail) override;
  // A double is recorded in its shortest round-trip decimal form, e.g. 0.1 as "0.1".
  HRESULT ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter, double value,
                                   const char* format, std::wstring_view detail) override;
  HRESULT ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, std::wstring_view value,
                             std::wstring_view detail) override;
  HRESULT ReportCurrentInvalidBoolValue(std::wstring_view parameter, bool value, std::wstring_view detail) override;
  // Current forms take no method name, so their args start at the parameter.
  HRESULT ReportCurrentInvalidLongValue(std::wstring_view parameter, LONG value, const char* format,
                                        std::wstring_view detail) override;
  HRESULT ReportCurrentInvalidDoubleValue(std::wstring_view parameter, double value, const char* format,
                                          std::wstring_view detail) override;
  HRESULT ReportCurrentInvalidValue(std::wstring_view parameter, std::wstring_view value,
                                    std::wstring_view detail) override;
  HRESULT ReportUnknownOptionName(std::wstring_view name, std::wstring_view detail) override;
  HRESULT ReportUnknownOptionValue(std::wstring_view value, std::wstring_view detail) override;
  HRESULT ReportInvalidSelectorLevels(std::wstring_view rep_cap, std::wstring_view detail) override;
  HRESULT ReportInvalidRepCapRange(std::wstring_view range, std::wstring_view rep_cap,
                                   std::wstring_view detail) override;
  // Both null-pointer reports record the same id, so tests tell them apart by operation and args.
  HRESULT ReportCurrentNullPointer(std::wstring_view parameter, std::wstring_view detail) override;
  HRESULT ReportNullPointer(std::wstring_view method, std::wstring_view parameter, std::wstring_view detail) override;
  HRESULT ReportCurrentEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                             std::wstring_view detail) override;
  HRESULT ReportEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter, std::wstring_view method,
                                      std::wstring_view detail) override;
  // Returns S_OK and leaves `text` empty while still recording the id and inserts.
  HRESULT FormatMessageFromTable(LONG id, InsertList inserts, std::wstring* text) override;
  // Records `text` as its only argument.
  HRESULT RaiseError(LONG id, std::wstring_view text) override;

// The operations whose only argument is the detail, with the id they raise.
#define VQ_FAKE_DETAIL_ONLY_REPORTS(X)                                                                        \
  X(ReportIoError, 42) X(ReportIoTimeout, 43) X(ReportCurrentMethodNotSupported, 9)                            \
  X(ReportCurrentPropertyNotSupported, 10) X(ReportAlreadyInitialized, 30) X(ReportBadlyFormedSelector, 35)    \
  X(ReportSimulationStateLocked, 31) X(ReportCannotOpenFile, 4) X(ReportUnrecoverableFailure, 2)               \
  X(ReportChannelNameRequired, 15) X(ReportFileNotFound, 24) X(ReportIdQueryFailed, 27)                        \
  X(ReportInstrumentError, 3) X(ReportInvalidFileFormat, 25) X(ReportInvalidPathName, 7)                       \
  X(ReportMissingOptionName, 16) X(ReportMissingOptionValue, 17) X(ReportNotConnected, 12)                     \
  X(ReportOperationInProgress, 21) X(ReportOutOfMemory, 20) X(ReportFileReadError, 5)                          \
  X(ReportResetFailed, 28) X(ReportUnknownResource, 29) X(ReportStatusNotAvailable, 26)                        \
  X(ReportTooManyOpenFiles, 14) X(ReportUnexpectedResponse, 23) X(ReportUnknownChannelName, 13)                \
  X(ReportUnknownSelectorName, 34) X(ReportUnknownPhysicalSelector, 36) X(ReportFileWriteError, 6)             \
  X(ReportErrorQueryNotSupported, 40) X(ReportIdQueryNotSupported, 37) X(ReportResetNotSupported, 38)          \
  X(ReportFirmwareRevisionQueryNotSupported, 41) X(ReportSelfTestNotSupported, 39)
// Expands the list into one override per operation, each taking just the detail; the source file
// expands the same list for the bodies, so a new list entry gets both.
#define VQ_DECLARE_DETAIL_ONLY(name, id) HRESULT name(std::wstring_view detail) override;
  VQ_FAKE_DETAIL_ONLY_REPORTS(VQ_DECLARE_DETAIL_ONLY)
#undef VQ_DECLARE_DETAIL_ONLY

 private:
  // Appends the record, moving args into it, and returns ResultOf(id).
  HRESULT Record(const char* operation, LONG id, std::vector<std::wstring> args);

  // Every report in call order, including FormatMessageFromTable calls.
  std::vector<ReportRecord> reports_;
};
