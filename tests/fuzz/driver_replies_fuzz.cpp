// The driver's own reading of instrument replies, through its COM interface.
//
// The driver object runs over the generic session on a scripted low-level
// I/O: every reply it reads is the next message of the input. It is
// initialised (not simulated, QueryInstrStatus on, so every polling exchange
// reads the "*ESR?" reply), makes the model queries the input chooses and is
// closed. Every call must return some HRESULT; a query that succeeds must hand
// back a value of its list (enumerations, booleans). A reply past
// kMaxReplyBytes ends its read, so an endless reply stays cheap.
//
// Input: a flag byte, then parts split by "\xfe\xfe": the calls (one byte
// each, the first kMaxCalls of them), then the replies in the order the driver
// reads them. Flags: 0x01 each reply ends with the termination character
// (appended) instead of END; 0x0E the size of the raw reads; 0x10 IdQuery;
// 0x20 Reset; 0x40 the cache off.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/quobel.h"
#include "fuzz_input.h"
#include "platform/error_info.h"
#include "temp_registry_support.h"
#include "tests/iosession/scripted_session_double_support.h"

namespace {

using formattedio_test::CScriptedLowLevelIo;
using iosession_test::CScriptedSession;

constexpr size_t kMaxCalls = 32;
constexpr LONG kMaxReplyBytes = 4096;

// The driver with the scripted session in place of its VISA-COM one.
class ScriptedQuobel : public Quobel {
 public:
  CScriptedSession session;
  IIoSession* GetIoSession() override { return &session; }
};

// ---- What a successful query may hand back. ----

template <class T>
bool AnyValue(T) {
  return true;
}

bool IsBoolean(VARIANT_BOOL value) { return value == VARIANT_TRUE || value == VARIANT_FALSE; }

template <auto Last>
bool InList(decltype(Last) value) {
  return value >= 0 && value <= Last;
}

// ---- The calls the input chooses from. ----

using Call = HRESULT (*)(ScriptedQuobel&);

// A query through its IQuobel method.
template <class T, HRESULT (IQuobel::*Get)(T*), bool (*Accepts)(T) = AnyValue<T>>
HRESULT Query(ScriptedQuobel& quobel) {
  IQuobel& face = quobel;
  T value{};
  const HRESULT hr = (face.*Get)(&value);
  if (SUCCEEDED(hr) && !Accepts(value)) std::abort();
  return hr;
}

HRESULT ErrorQuery(ScriptedQuobel& quobel) {
  IIviDriverUtility& utility = quobel;
  LONG code = 0;
  BSTR message = nullptr;
  const HRESULT hr = utility.ErrorQuery(&code, &message);
  SysFreeString(message);
  return hr;
}

constexpr auto IsMode = InList<QuobelModeConstantVoltage>;
constexpr auto IsRange = InList<QuobelRangeLow>;
constexpr auto IsLevelSelect = InList<QuobelActiveLevelSelectExternalTTL>;

// Every query of IQuobel, the error query after them.
constexpr Call kCalls[] = {
    Query<QuobelModeEnum, &IQuobel::QueryMode, IsMode>,
    Query<double, &IQuobel::MeasureVoltage>,
    Query<double, &IQuobel::MeasureCurrent>,
    Query<double, &IQuobel::QuerySlewRate>,
    Query<QuobelRangeEnum, &IQuobel::QueryRange, IsRange>,
    Query<SHORT, &IQuobel::QueryInputTripRegister>,
    Query<SHORT, &IQuobel::QueryInputStateRegister>,
    Query<VARIANT_BOOL, &IQuobel::get_InputEnabled, IsBoolean>,
    Query<QuobelModeEnum, &IQuobel::get_OperatingMode, IsMode>,
    Query<double, &IQuobel::get_Dropout_Voltage>,
    Query<VARIANT_BOOL, &IQuobel::get_SlowStartEnabled, IsBoolean>,
    Query<double, &IQuobel::get_TransientFrequency>,
    Query<double, &IQuobel::get_TransientDutyCycle>,
    Query<double, &IQuobel::get_VoltageLimit>,
    Query<double, &IQuobel::get_CurrentLimit>,
    Query<QuobelActiveLevelSelectEnum, &IQuobel::get_ActiveLevelSelect, IsLevelSelect>,
    Query<VARIANT_BOOL, &IQuobel::get_Enable600WMode, IsBoolean>,
    Query<QuobelRangeEnum, &IQuobel::get_OperatingRange, IsRange>,
    Query<double, &IQuobel::get_LevelA>,
    Query<double, &IQuobel::get_LevelB>,
    ErrorQuery,
};

// ---- The run. ----

// Each reply as one message, served in raw reads of the size the flags choose.
void ScriptReplies(CScriptedLowLevelIo& io, const std::vector<std::string>& parts, uint8_t flags) {
  static constexpr size_t kChunks[] = {1, 2, 3, 7, 64, 1u << 20};
  const size_t chunk = kChunks[((flags >> 1) & 7) % std::size(kChunks)];
  const bool term_char_end = (flags & 0x01) != 0;
  for (size_t i = 1; i < parts.size(); ++i) {
    io.AddMessage(term_char_end ? parts[i] + '\n' : parts[i], chunk, term_char_end ? S_TERM_CHAR : S_OK);
  }
}

HRESULT Initialize(IQuobel& quobel, uint8_t flags) {
  const CBstr resource(L"TCPIP0::127.0.0.1::5025::SOCKET");
  const CBstr options((flags & 0x40) != 0 ? L"QueryInstrStatus=true, Cache=false" : L"QueryInstrStatus=true");
  return quobel.Initialize(resource.Get(), ToVariantBool((flags & 0x10) != 0), ToVariantBool((flags & 0x20) != 0),
                           options.Get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // An empty registry of the process's own: no configuration store is found
  // and nothing of the user's is read.
  static const ScopedRegistryRoot registry;
  const uint8_t flags = data[0];
  const std::vector<std::string> parts = SplitAtMarks(data + 1, size - 1);

  ScriptedQuobel* raw = nullptr;
  if (FAILED(Quobel::CreateInstanceOf(&raw))) std::abort();
  ComPtr<ScriptedQuobel> quobel;
  quobel.Attach(raw);
  quobel->session.SetMaxReplyBytes(kMaxReplyBytes);
  ScriptReplies(quobel->session.io, parts, flags);

  IQuobel& face = *quobel.Get();
  (void)Initialize(face, flags);
  const std::string& calls = parts.front();
  for (size_t i = 0; i < std::min(calls.size(), kMaxCalls); ++i) {
    (void)kCalls[static_cast<uint8_t>(calls[i]) % std::size(kCalls)](*quobel.Get());
  }
  (void)face.Close();
  quobel.Reset();
  SetErrorInfo(0, nullptr);
  return 0;
}
