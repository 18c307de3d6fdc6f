// The driver's road to an instrument beside a plain socket doing the same
// exchange, against the simulated load over loopback TCP. Each pair runs in
// one program run: BM_Tcp_MeasureVoltage vs BM_Tcp_RawQuery (a measurement
// through the COM class), BM_Tcp_QueryList_100k vs BM_Tcp_RawList_100k (an
// ASCII list of 100,000 doubles), BM_Tcp_ReadBlock_16MiB vs
// BM_Tcp_RawBlock_16MiB (a definite block of 2 Mi doubles).
// BM_Tcp_TimedOutReadBehind32MiB stands alone: a VISA-COM read with timeout 0
// that times out while a 32 MiB reply waits unread in its session.
// BM_Tcp_QueryModeOfAnUnknownReply_256KiB stands alone too: a mode query whose
// 256 KiB reply (as long as "SIM:ANSWER" can spell) is no mode, so the error
// text quotes it; its peak_rss_MiB (run it alone, --benchmark_filter) shows
// what the failure costs.
// BM_Tcp_InStepCheck is what a driver query pays before it sends, on a session
// in step: the look, without waiting, for input nobody asked for.
// BM_Tcp_MeasureVoltageOutOfStep is a measurement on a session out of step:
// the marker query and its answer first, then the measurement.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/quobel.h"
#include "peak_rss.h"
#include "platform/com_runtime.h"
#include "platform/variant.h"
#include "visa_com.h"
#include "registered_modules.h"
#include "sim_instrument_process.h"

namespace {

constexpr LONG kListCount = 100000;
constexpr LONG kBlockCount = 2 * 1024 * 1024;
constexpr LONG kKeep = -2;

// One simulated load and the registry that finds the VISA-COM component, for
// the whole run.
struct BenchInstrument {
  CRegisteredModules modules;
  CSimInstrumentProcess sim;
  bool ready = false;
  BenchInstrument() {
    SimInstrumentOptions options;
    options.idle_seconds = 120;
    ready = modules.error().empty() && sim.Start(options);
  }
};

BenchInstrument& Instrument() {
  static BenchInstrument instrument;
  return instrument;
}

// A plain blocking socket to the simulated load.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Close();
  }
  ~RawClient() { Close(); }
  bool ok() const { return fd_ >= 0; }

  bool Send(std::string_view bytes) { return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
  // Appends received bytes to `reply` until it ends with `terminator`.
  bool ReadUntil(std::string& reply, std::string_view terminator) {
    char chunk[65536];
    while (!reply.ends_with(terminator)) {
      const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) return false;
      reply.append(chunk, static_cast<size_t>(got));
    }
    return true;
  }
  bool ReadExactly(char* data, size_t count) {
    while (count > 0) {
      const ssize_t got = recv(fd_, data, count, 0);
      if (got <= 0) return false;
      data += got;
      count -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// An initialised driver on the simulated load, its cache off; it is closed
// before the next benchmark connects (the load serves one controller at a time).
class Driver {
 public:
  Driver() {
    Quobel* raw = nullptr;
    if (FAILED(Quobel::CreateInstance(&raw))) return;
    load_.Attach(raw);
    const std::string name = Instrument().sim.TcpResourceName();
    CBstr resource(std::wstring(name.begin(), name.end()));
    CBstr options(L"Cache=false");
    ok_ = static_cast<IQuobel*>(raw)->Initialize(resource.Get(), 0, 0, options.Get()) == S_OK;
  }
  ~Driver() {
    if (ok_) static_cast<IQuobel*>(load_.Get())->Close();
  }
  bool ok() const { return ok_; }
  IQuobel* load() { return load_.Get(); }
  IIoSession& session() { return *load_->GetIoSession(); }
  const std::wstring& identity() const { return load_->GetIdentificationReply(); }

 private:
  ComPtr<Quobel> load_;
  bool ok_ = false;
};

bool SkipWithoutInstrument(benchmark::State& state) {
  if (Instrument().ready) return false;
  state.SkipWithError("the simulated instrument did not start");
  return true;
}

// Measurements through the COM class; `before_each` runs ahead of each one.
template <class BeforeEach>
void MeasureVoltages(benchmark::State& state, BeforeEach before_each) {
  if (SkipWithoutInstrument(state)) return;
  Driver driver;
  if (!driver.ok()) return state.SkipWithError("Initialize failed");
  double volts = 0;
  for (auto _ : state) {
    before_each(driver);
    if (driver.load()->MeasureVoltage(&volts) != S_OK) return state.SkipWithError("MeasureVoltage failed");
    benchmark::DoNotOptimize(volts);
  }
}

void BM_Tcp_MeasureVoltage(benchmark::State& state) {
  MeasureVoltages(state, [](Driver&) {});
}
BENCHMARK(BM_Tcp_MeasureVoltage)->UseRealTime();

void BM_Tcp_InStepCheck(benchmark::State& state) {
  if (SkipWithoutInstrument(state)) return;
  Driver driver;
  if (!driver.ok()) return state.SkipWithError("Initialize failed");
  for (auto _ : state) {
    if (driver.session().FindReplyPlace(L"*IDN?", driver.identity(), kKeep) != S_OK) return state.SkipWithError("check failed");
  }
}
BENCHMARK(BM_Tcp_InStepCheck)->UseRealTime();

void BM_Tcp_MeasureVoltageOutOfStep(benchmark::State& state) {
  MeasureVoltages(state, [](Driver& driver) { driver.session().MarkOutOfStep(); });
}
BENCHMARK(BM_Tcp_MeasureVoltageOutOfStep)->UseRealTime();

void BM_Tcp_RawQuery(benchmark::State& state) {
  if (SkipWithoutInstrument(state)) return;
  RawClient client(Instrument().sim.port());
  std::string reply;
  double volts = 0;
  for (auto _ : state) {
    reply.clear();
    if (!client.Send("V?\n") || !client.ReadUntil(reply, "\r\n")) return state.SkipWithError("exchange failed");
    std::from_chars(reply.data(), reply.data() + reply.size(), volts);
    benchmark::DoNotOptimize(volts);
  }
}
BENCHMARK(BM_Tcp_RawQuery)->UseRealTime();

void BM_Tcp_QueryList_100k(benchmark::State& state) {
  if (SkipWithoutInstrument(state)) return;
  Driver driver;
  if (!driver.ok()) return state.SkipWithError("Initialize failed");
  std::vector<double> values(kListCount);
  const std::wstring command = L"SIM:LIST? " + std::to_wstring(kListCount);
  const auto exchange = [&] {
    LONG count = 0;
    const HRESULT hr = driver.session().QueryList(command, values.data(), kListCount, &count, L",", kKeep);
    return SUCCEEDED(hr) && count == kListCount;
  };
  if (!exchange()) return state.SkipWithError("QueryList failed");  // warm-up, as for the raw pair
  for (auto _ : state) {
    if (!exchange()) return state.SkipWithError("QueryList failed");
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_Tcp_QueryList_100k)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Tcp_RawList_100k(benchmark::State& state) {
  if (SkipWithoutInstrument(state)) return;
  RawClient client(Instrument().sim.port());
  std::vector<double> values(kListCount);
  const std::string command = "SIM:LIST? " + std::to_string(kListCount) + "\n";
  std::string reply;
  const auto exchange = [&] {
    reply.clear();
    if (!client.Send(command) || !client.ReadUntil(reply, "\r\n")) return false;
    const char* next = reply.data();
    const char* end = reply.data() + reply.size();
    LONG count = 0;
    while (count < kListCount && next < end) {
      next = std::from_chars(next, end, values[count++]).ptr + 1;  // past the comma
    }
    return count == kListCount;
  };
  if (!exchange()) return state.SkipWithError("exchange failed");  // warm-up, as for the driver's pair
  for (auto _ : state) {
    if (!exchange()) return state.SkipWithError("exchange failed");
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_Tcp_RawList_100k)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Tcp_ReadBlock_16MiB(benchmark::State& state) {
  if (SkipWithoutInstrument(state)) return;
  Driver driver;
  if (!driver.ok()) return state.SkipWithError("Initialize failed");
  IIoSession& session = driver.session();
  session.SetSwapBytes(false);  // the load sends little-endian doubles
  std::vector<double> values(kBlockCount);
  const std::wstring command = L"SIM:BLOCK? " + std::to_wstring(kBlockCount);
  const auto exchange = [&] {
    LONG count = 0;
    HRESULT hr = session.WriteStringNoPoll(command, true, kKeep);
    if (SUCCEEDED(hr)) hr = session.ReadBlockNoPoll(values.data(), kBlockCount, &count, true, true, kKeep);
    return SUCCEEDED(hr) && count == kBlockCount;
  };
  // Warm-up: the load builds its reply storage on the first request, and both
  // sides' heaps reach their working size.
  if (!exchange()) return state.SkipWithError("ReadBlock failed");
  for (auto _ : state) {
    if (!exchange()) return state.SkipWithError("ReadBlock failed");
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(state.iterations() * kBlockCount * int64_t{sizeof(double)});
}
BENCHMARK(BM_Tcp_ReadBlock_16MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Tcp_RawBlock_16MiB(benchmark::State& state) {
  if (SkipWithoutInstrument(state)) return;
  RawClient client(Instrument().sim.port());
  std::vector<double> values(kBlockCount);
  const std::string command = "SIM:BLOCK? " + std::to_string(kBlockCount) + "\n";
  const std::string header = "#8" + std::to_string(kBlockCount * sizeof(double));
  std::string head(header.size(), '\0');
  char end = 0;
  const auto exchange = [&] {
    return client.Send(command) && client.ReadExactly(head.data(), head.size()) && head == header &&
           client.ReadExactly(reinterpret_cast<char*>(values.data()), kBlockCount * sizeof(double)) &&
           client.ReadExactly(&end, 1);
  };
  if (!exchange()) return state.SkipWithError("exchange failed");  // warm-up, as for the driver's pair
  for (auto _ : state) {
    if (!exchange()) return state.SkipWithError("exchange failed");
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(state.iterations() * kBlockCount * int64_t{sizeof(double)});
}
BENCHMARK(BM_Tcp_RawBlock_16MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

// A VISA-COM session of our own on the simulated load, through the resource
// manager as a client opens one; closed before the next benchmark connects.
class VisaComSession {
 public:
  VisaComSession() {
    ComPtr<IResourceManager> manager;
    if (FAILED(CoCreateInstance(CLSID_VisaResourceManager, nullptr, CLSCTX_ALL, IidOf<IResourceManager>(),
                                reinterpret_cast<void**>(manager.ReleaseAndGetAddressOf())))) {
      return;
    }
    const std::string name = Instrument().sim.TcpResourceName();
    CBstr resource(std::wstring(name.begin(), name.end()));
    if (FAILED(manager->Open(resource.Get(), 0, 2000, nullptr, session_.ReleaseAndGetAddressOf()))) return;
    ok_ = session_.As(&message_) == S_OK;
  }
  ~VisaComSession() {
    if (session_) session_->Close();
  }
  bool ok() const { return ok_; }
  IVisaSession* session() { return session_.Get(); }
  IMessage* message() { return message_.Get(); }

 private:
  ComPtr<IVisaSession> session_;
  ComPtr<IMessage> message_;
  bool ok_ = false;
};

// Each read waits for more than the session holds and times out at once;
// it costs what arrives meanwhile (nothing), however much waits unread.
void BM_Tcp_TimedOutReadBehind32MiB(benchmark::State& state) {
  if (SkipWithoutInstrument(state)) return;
  VisaComSession visa;
  if (!visa.ok()) return state.SkipWithError("opening the VISA-COM session failed");
  constexpr LONG kMore = std::numeric_limits<LONG>::max();
  constexpr LONG kBacklogDoubles = 4 * 1024 * 1024;
  CBstr command(L"SIM:BLOCK? " + std::to_wstring(kBacklogDoubles) + L"\n");
  LONG written = 0;
  if (visa.message()->WriteString(command.Get(), &written) != S_OK) return state.SkipWithError("write failed");
  // The whole reply arrives within this read's timeout and stays unread.
  CSafeArray data;
  if (visa.session()->put_Timeout(1000) != S_OK ||
      visa.message()->Read(kMore, data.ReleaseAndGetAddressOf()) != VISA_E_TIMEOUT ||
      visa.session()->put_Timeout(0) != S_OK) {
    return state.SkipWithError("receiving the backlog failed");
  }
  for (auto _ : state) {
    if (visa.message()->Read(kMore, data.ReleaseAndGetAddressOf()) != VISA_E_TIMEOUT) {
      return state.SkipWithError("a read did not time out");
    }
  }
}
BENCHMARK(BM_Tcp_TimedOutReadBehind32MiB)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The reply as "SIM:ANSWER" takes it: pairs of hexadecimal digits.
std::wstring HexOf(std::string_view bytes) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

void BM_Tcp_QueryModeOfAnUnknownReply_256KiB(benchmark::State& state) {
  if (SkipWithoutInstrument(state)) return;
  Driver driver;
  if (!driver.ok()) return state.SkipWithError("Initialize failed");
  const std::string reply = std::string(size_t{256} << 10, 'X') + "\n";
  const std::wstring answer = L"SIM:ANSWER " + HexOf(reply);
  QuobelModeEnum mode{};
  for (auto _ : state) {
    state.PauseTiming();
    const HRESULT sent = driver.session().WriteString(answer, true, kKeep);
    state.ResumeTiming();
    if (sent != S_OK) return state.SkipWithError("SIM:ANSWER failed");
    if (SUCCEEDED(driver.load()->QueryMode(&mode))) return state.SkipWithError("an unknown mode was taken");
  }
  CountPeakRss(state, reply.size());
}
BENCHMARK(BM_Tcp_QueryModeOfAnUnknownReply_256KiB)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
