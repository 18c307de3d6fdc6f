// Apartments: which kind the calling thread lives in and how often it entered.
#include <atomic>

#include "platform/com_runtime_detail.h"

namespace {

enum class ApartmentKind { None, Multithreaded, SingleThreaded };

constexpr DWORD kKnownCoinitBits = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

// Threads currently in the multithreaded apartment.
std::atomic<int> g_multithreaded_threads{0};

struct ThreadApartment {
  ApartmentKind kind = ApartmentKind::None;
  ULONG count = 0;

  void Leave() {
    if (kind == ApartmentKind::Multithreaded) --g_multithreaded_threads;
    kind = ApartmentKind::None;
    count = 0;
  }
  // A thread that ends without balancing its calls leaves its apartment.
  ~ThreadApartment() { Leave(); }
};

ThreadApartment& Current() {
  thread_local ThreadApartment apartment;
  return apartment;
}

}  // namespace

namespace detail {

bool CallerHasApartment() {
  return Current().kind != ApartmentKind::None || g_multithreaded_threads.load() > 0;
}

}  // namespace detail

extern "C" {

HRESULT CoInitializeEx(void* reserved, DWORD coinit) {
  if (reserved || (coinit & ~kKnownCoinitBits) != 0) return E_INVALIDARG;
  const ApartmentKind wanted =
      (coinit & COINIT_APARTMENTTHREADED) ? ApartmentKind::SingleThreaded : ApartmentKind::Multithreaded;
  ThreadApartment& apartment = Current();
  if (apartment.kind == ApartmentKind::None) {
    apartment.kind = wanted;
    apartment.count = 1;
    if (wanted == ApartmentKind::Multithreaded) ++g_multithreaded_threads;
    return S_OK;
  }
  if (apartment.kind != wanted) return RPC_E_CHANGED_MODE;
  ++apartment.count;
  return S_FALSE;
}

void CoUninitialize() {
  ThreadApartment& apartment = Current();
  if (apartment.count == 0) return;
  if (--apartment.count == 0) apartment.Leave();
}

}  // extern "C"
