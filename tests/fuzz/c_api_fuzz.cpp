// The public C interface: vqQuobel_init / vqQuobel_InitWithOptions with
// fuzzed resource names and option strings, then a short script of calls on
// the session, then vqQuobel_close.
//
// Input: a flag byte, then four fields split by "\xfe\xfe": the resource name,
// the plain part of the option string, the DRIVERSETUP text, the script.
// Flags: 1 simulated, 2 InitWithOptions (else init), 4 IdQuery, 8 Reset.
//
// Nothing fuzzed may reach beyond this process's temporary folder or the
// loopback interface:
// - A session that is not simulated always opens
//   "TCPIP<board>::127.0.0.1::<port>::<class>", where only the board and class
//   text come from the input (without colons, so the host stays fixed) and the
//   port is one this process holds bound without listening: every connection
//   is refused at once.
// - The simulated session's resource name is the input as it stands; a
//   simulated session opens no connection. The harness adds "Simulate=true"
//   and breaks every "simulate" of the input, so the input cannot switch
//   simulation off.
// - The DRIVERSETUP text is always the harness's own "TraceName=<temporary
//   folder>/trace" followed by the input's items; every "tracename" and
//   "driversetup" of the input is broken, so a trace file can only be written
//   in the temporary folder, which is emptied after every run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "registered_modules.h"
#include "vqQuobel.h"

namespace {

// ---- The process's fixtures. ----

// A loopback port bound but never listening: connections to it are refused.
class CRefusingPort {
 public:
  CRefusingPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    port_ = ntohs(address.sin_port);
  }
  ~CRefusingPort() { ::close(socket_); }
  unsigned Port() const { return port_; }

 private:
  int socket_ = -1;
  unsigned port_ = 0;
};

// The folder trace files go to, emptied after every run.
class CTraceFolder {
 public:
  CTraceFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vq-c-api-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
  }
  ~CTraceFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& Path() const { return folder_; }
  void Empty() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

 private:
  std::string folder_;
};

struct Fixtures {
  CRegisteredModules modules{CRegisteredModules::Modules::kVisaComAndDriver};
  CRefusingPort port;
  CTraceFolder traces;
};

Fixtures* fixtures = nullptr;

// ---- Making the input harmless. ----

// Breaks every occurrence of `word` (lower-case ASCII) in any case, so that no
// option name can equal it.
std::string Broken(std::string text, std::string_view word) {
  for (size_t at = 0; at + word.size() <= text.size(); ++at) {
    bool match = true;
    for (size_t i = 0; i < word.size() && match; ++i) {
      match = std::tolower(static_cast<unsigned char>(text[at + i])) == word[i];
    }
    if (match) text[at + word.size() - 1] = '_';
  }
  return text;
}

std::string BrokenOptionText(std::string text) {
  for (const std::string_view word : {"simulate", "tracename", "driversetup"}) text = Broken(std::move(text), word);
  return text;
}

std::string WithoutColons(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
  return text;
}

// The resource name and option string the harness passes.
struct InitTexts {
  std::string resource;
  std::string options;
};

InitTexts MakeInitTexts(bool simulated, const std::string& resource, const std::string& plain,
                        const std::string& setup) {
  InitTexts texts;
  if (simulated) {
    texts.resource = resource;
    texts.options = "Simulate=true,";
  } else {
    // "board" and "class" of the input, split at the first space.
    const std::string text = WithoutColons(resource);
    const size_t space = text.find(' ');
    const std::string board = text.substr(0, space);
    const std::string resource_class = space == std::string::npos ? "SOCKET" : text.substr(space + 1);
    texts.resource = "TCPIP" + board + "::127.0.0.1::" + std::to_string(fixtures->port.Port()) + "::" + resource_class;
  }
  texts.options += BrokenOptionText(plain) + ",DriverSetup=TraceName=" + fixtures->traces.Path() + "/trace," +
                   BrokenOptionText(setup);
  return texts;
}

// ---- The script. ----

// The script's bytes, and the reals and buffer sizes its calls take.
class CScript : public CByteScript {
 public:
  using CByteScript::CByteScript;
  double Real() {
    static constexpr double kReals[] = {0.0,  -0.0, 1.0,   -1.0, 0.5,    5.0,    60.0,  240.0, 1e-9,
                                        1e9,  1e300, -1e300, 4.9e-324, std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    return kReals[Byte() % std::size(kReals)];
  }
  // A buffer size: none, or a heap buffer of exactly this many bytes.
  ViInt32 BufferSize() {
    static constexpr ViInt32 kSizes[] = {0, 1, 2, 7, 16, 64, 256, 4096};
    return kSizes[Byte() % std::size(kSizes)];
  }
};

constexpr ViAttr kInt32Attributes[] = {
    VQQUOBEL_ATTR_OPERATING_MODE, VQQUOBEL_ATTR_ACTIVE_LEVEL_SELECT, VQQUOBEL_ATTR_OPERATING_RANGE,
    VQQUOBEL_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION, VQQUOBEL_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MINOR_VERSION,
    VQQUOBEL_ATTR_VOLTAGE_LIMIT, 0};
constexpr ViAttr kReal64Attributes[] = {VQQUOBEL_ATTR_DROPOUT_VOLTAGE, VQQUOBEL_ATTR_TRANSIENT_FREQUENCY,
                                        VQQUOBEL_ATTR_TRANSIENT_DUTY_CYCLE, VQQUOBEL_ATTR_VOLTAGE_LIMIT,
                                        VQQUOBEL_ATTR_CURRENT_LIMIT, VQQUOBEL_ATTR_LEVEL_A, VQQUOBEL_ATTR_LEVEL_B,
                                        VQQUOBEL_ATTR_OPERATING_MODE};
constexpr ViAttr kBooleanAttributes[] = {VQQUOBEL_ATTR_RANGE_CHECK,       VQQUOBEL_ATTR_QUERY_INSTRUMENT_STATUS,
                                         VQQUOBEL_ATTR_CACHE,             VQQUOBEL_ATTR_SIMULATE,
                                         VQQUOBEL_ATTR_RECORD_COERCIONS,  VQQUOBEL_ATTR_INTERCHANGE_CHECK,
                                         VQQUOBEL_ATTR_INPUT_ENABLED,     VQQUOBEL_ATTR_SLOW_START_ENABLED,
                                         VQQUOBEL_ATTR_ENABLE_600W_MODE,  VQQUOBEL_ATTR_LEVEL_A};
constexpr ViAttr kStringAttributes[] = {VQQUOBEL_ATTR_DRIVER_SETUP,
                                        VQQUOBEL_ATTR_SPECIFIC_DRIVER_PREFIX,
                                        VQQUOBEL_ATTR_IO_RESOURCE_DESCRIPTOR,
                                        VQQUOBEL_ATTR_LOGICAL_NAME,
                                        VQQUOBEL_ATTR_SUPPORTED_INSTRUMENT_MODELS,
                                        VQQUOBEL_ATTR_GROUP_CAPABILITIES,
                                        VQQUOBEL_ATTR_INSTRUMENT_FIRMWARE_REVISION,
                                        VQQUOBEL_ATTR_INSTRUMENT_MANUFACTURER,
                                        VQQUOBEL_ATTR_INSTRUMENT_MODEL,
                                        VQQUOBEL_ATTR_SPECIFIC_DRIVER_VENDOR,
                                        VQQUOBEL_ATTR_SPECIFIC_DRIVER_DESCRIPTION,
                                        VQQUOBEL_ATTR_SPECIFIC_DRIVER_REVISION,
                                        VQQUOBEL_ATTR_CACHE};

template <size_t N>
ViAttr Pick(CScript& script, const ViAttr (&attributes)[N]) {
  return attributes[script.Byte() % N];
}

// A text out-value into a heap buffer of exactly the size passed (none for 0
// or a null buffer), then the terminator check where text was written.
template <class Call>
void TextOut(CScript& script, Call call) {
  const ViInt32 size = script.BufferSize();
  if (size == 0) {
    (void)call(0, nullptr);
    return;
  }
  const auto length = static_cast<size_t>(size);
  auto buffer = std::make_unique<ViChar[]>(length);
  const ViStatus status = call(size, buffer.get());
  if (status >= 0 && std::find(buffer.get(), buffer.get() + length, '\0') == buffer.get() + length) std::abort();
}

// A fixed 256-byte out-buffer, as the functions that take one require.
struct Fixed256 {
  std::unique_ptr<ViChar[]> text = std::make_unique<ViChar[]>(256);
  ViChar* get() { return text.get(); }
};

using Step = std::function<void(ViSession, CScript&)>;

const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      [](ViSession vi, CScript& s) {
        ViInt32 value = 0;
        (void)vqQuobel_GetAttributeViInt32(vi, "", Pick(s, kInt32Attributes), &value);
      },
      [](ViSession vi, CScript& s) {
        const ViAttr id = Pick(s, kInt32Attributes);
        (void)vqQuobel_SetAttributeViInt32(vi, "", id, s.Int32());
      },
      [](ViSession vi, CScript& s) {
        ViReal64 value = 0;
        (void)vqQuobel_GetAttributeViReal64(vi, "", Pick(s, kReal64Attributes), &value);
      },
      [](ViSession vi, CScript& s) {
        const ViAttr id = Pick(s, kReal64Attributes);
        (void)vqQuobel_SetAttributeViReal64(vi, "", id, s.Real());
      },
      [](ViSession vi, CScript& s) {
        ViBoolean value = 0;
        (void)vqQuobel_GetAttributeViBoolean(vi, "", Pick(s, kBooleanAttributes), &value);
      },
      [](ViSession vi, CScript& s) {
        const ViAttr id = Pick(s, kBooleanAttributes);
        (void)vqQuobel_SetAttributeViBoolean(vi, "", id, s.Byte());
      },
      [](ViSession vi, CScript& s) {
        ViSession value = 0;
        (void)vqQuobel_GetAttributeViSession(vi, "", Pick(s, kInt32Attributes), &value);
      },
      [](ViSession vi, CScript& s) {
        const ViAttr id = Pick(s, kInt32Attributes);
        (void)vqQuobel_SetAttributeViSession(vi, "", id, static_cast<ViSession>(s.Int32()));
      },
      [](ViSession vi, CScript& s) {
        const ViAttr id = Pick(s, kStringAttributes);
        TextOut(s, [&](ViInt32 size, ViChar* text) { return vqQuobel_GetAttributeViString(vi, "", id, size, text); });
      },
      [](ViSession vi, CScript& s) {
        const std::string value(static_cast<size_t>(s.Byte() % 8), static_cast<char>(s.Byte()));
        (void)vqQuobel_SetAttributeViString(vi, "", Pick(s, kStringAttributes), value.c_str());
      },
      [](ViSession vi, CScript& s) { (void)vqQuobel_ConfigureMode(vi, s.Int32()); },
      [](ViSession vi, CScript& s) { (void)vqQuobel_ConfigureRange(vi, s.Int32()); },
      [](ViSession vi, CScript& s) { (void)vqQuobel_ConfigureSlewRate(vi, s.Real()); },
      [](ViSession vi, CScript&) {
        ViInt32 value = 0;
        (void)vqQuobel_QueryMode(vi, &value);
        (void)vqQuobel_QueryRange(vi, &value);
      },
      [](ViSession vi, CScript&) {
        ViReal64 value = 0;
        (void)vqQuobel_QuerySlewRate(vi, &value);
        (void)vqQuobel_MeasureVoltage(vi, &value);
        (void)vqQuobel_MeasureCurrent(vi, &value);
      },
      [](ViSession vi, CScript&) {
        ViInt16 value = 0;
        (void)vqQuobel_QueryInputTripRegister(vi, &value);
        (void)vqQuobel_QueryInputStateRegister(vi, &value);
      },
      [](ViSession vi, CScript& s) {
        switch (s.Byte() % 5) {
          case 0: (void)vqQuobel_reset(vi); break;
          case 1: (void)vqQuobel_ResetWithDefaults(vi); break;
          case 2: (void)vqQuobel_Disable(vi); break;
          case 3: (void)vqQuobel_InvalidateAllAttributes(vi); break;
          default:
            (void)vqQuobel_ClearInterchangeWarnings(vi);
            (void)vqQuobel_ResetInterchangeCheck(vi);
            break;
        }
      },
      [](ViSession vi, CScript&) {
        ViInt16 result = 0;
        ViInt32 code = 0;
        Fixed256 first;
        Fixed256 second;
        (void)vqQuobel_self_test(vi, &result, first.get());
        (void)vqQuobel_error_query(vi, &code, first.get());
        (void)vqQuobel_revision_query(vi, first.get(), second.get());
      },
      [](ViSession vi, CScript& s) {
        TextOut(s, [&](ViInt32 size, ViChar* text) { return vqQuobel_GetNextInterchangeWarning(vi, size, text); });
        TextOut(s, [&](ViInt32 size, ViChar* text) { return vqQuobel_GetNextCoercionRecord(vi, size, text); });
      },
      [](ViSession vi, CScript& s) {
        ViStatus code = 0;
        TextOut(s, [&](ViInt32 size, ViChar* text) { return vqQuobel_GetError(vi, &code, size, text); });
      },
      [](ViSession vi, CScript&) { (void)vqQuobel_ClearError(vi); },
      [](ViSession vi, CScript& s) {
        ViBoolean has_lock = 0;
        if (s.Byte() & 1) {
          (void)vqQuobel_LockSession(vi, &has_lock);
        } else {
          (void)vqQuobel_UnlockSession(vi, &has_lock);
        }
      },
      [](ViSession vi, CScript& s) {
        Fixed256 text;
        (void)vqQuobel_error_message(vi, s.Int32(), text.get());
      },
  };
  return steps;
}

// At most this many calls per run keep an iteration short.
constexpr int kMaxSteps = 24;

void RunScript(ViSession vi, CScript& script) {
  for (int step = 0; step < kMaxSteps && !script.Done(); ++step) {
    const uint8_t choice = script.Byte();
    // The top bit sends the call to a handle that is not open.
    const ViSession target = (choice & 0x80) != 0 ? vi + 1 : vi;
    Steps()[(choice & 0x7f) % Steps().size()](target, script);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fixtures = new Fixtures();
  if (!fixtures->modules.error().empty()) std::abort();
  std::atexit([] { delete fixtures; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  std::vector<std::string> fields = SplitAtMarks(data + 1, size - 1, 4);
  fields.resize(4);
  const bool simulated = (flags & 1) != 0;
  const InitTexts texts = MakeInitTexts(simulated, fields[0], fields[1], fields[2]);
  const ViBoolean id_query = (flags & 4) != 0 ? VI_TRUE : VI_FALSE;
  const ViBoolean reset = (flags & 8) != 0 ? VI_TRUE : VI_FALSE;

  ViSession vi = 0;
  const ViStatus status =
      (flags & 2) != 0 || simulated
          ? vqQuobel_InitWithOptions(texts.resource.c_str(), id_query, reset, texts.options.c_str(), &vi)
          : vqQuobel_init(texts.resource.c_str(), id_query, reset, &vi);
  CScript script(reinterpret_cast<const uint8_t*>(fields[3].data()), fields[3].size());
  if (status >= 0) {
    RunScript(vi, script);
    (void)vqQuobel_close(vi);
  } else {
    // The failure waits for the thread's GetError; the script runs on no session.
    RunScript(0, script);
  }
  ViStatus code = 0;
  ViChar text[64];
  (void)vqQuobel_GetError(0, &code, sizeof text, text);
  fixtures->traces.Empty();
  return 0;
}
