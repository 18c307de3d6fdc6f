// CQuobelErrorReporter: the model's error reporter: one operation per message
// of the catalogue, the id -> HRESULT mapping and the help rule.
#pragma once

#include <string>

#include "driver/error_reporter.h"

class CQuobelErrorReporter final : public CErrorReporter {
 public:
  using CErrorReporter::CErrorReporter;

  // Report<name>(params..., detail) for every message with an operation; the
  // interface's are overrides, ReportErrorInvalidValue (45) is the model's own.
#define VQ_DECLARE_OVERRIDE(name, params) \
  HRESULT Report##name(VQ_REPORT_PARAMS params std::wstring_view detail) override;
#define VQ_DECLARE_OWN(name, params) HRESULT Report##name(VQ_REPORT_PARAMS params std::wstring_view detail);
#define VQ_DECLARE_REPORT(where, name, id, hresult, status, text, status_text, params, inserts) \
  VQ_IF_INTERFACE_OPERATION(where, VQ_DECLARE_OVERRIDE(name, params))                          \
  VQ_IF_MODEL_ONLY_OPERATION(where, VQ_DECLARE_OWN(name, params))
  VQ_MESSAGE_CATALOGUE(VQ_DECLARE_REPORT, VQ_NO_GENERIC)
#undef VQ_DECLARE_REPORT
#undef VQ_DECLARE_OWN
#undef VQ_DECLARE_OVERRIDE
  HRESULT RaiseError(MessageId id, std::wstring_view text) override;

 protected:
  std::wstring ErrorSource() const override;

 private:
  // The description of the thread's error information, which it takes (the
  // insert of the I/O messages); empty when there is none.
  static std::wstring ThreadErrorDescription();
};
