/*
 * Checks the COM runtime the module runs on. It covers how CoInitializeEx and CoUninitialize count
 * a thread's apartment, and that the multithreaded apartment must exist somewhere for threads
 * outside any apartment to create objects. It also covers how the global interface table hands
 * out, returns and revokes cookies across threads, and how class lookup through the registry fails
 * at each missing piece. Test objects count references in atomics so the tests can read who holds
 * one. The contention test relies on the sanitizers to catch any use of a freed object.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "platform/com_object.h"
#include "platform/com_runtime.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "blocked_thread.h"
#include "child_answer_support.h"
#include "temp_registry_support.h"

namespace {

// Runs `body` on a new thread, which starts outside any apartment.
template <class Body>
void OnFreshThread(Body body) {
  // Each body is joined before the next one starts, so the steps of one case never overlap
  // another's.
  std::thread(body).join();
}

// One call in an apartment sequence. Init calls CoInitializeEx with coinit and checks expected;
// Uninit ignores both fields.
struct ApartmentStep {
  enum Op { Init, Uninit } op;
  DWORD coinit;
  HRESULT expected;
};

struct ApartmentCase {
  int line;
  std::vector<ApartmentStep> steps;
};

constexpr DWORD kMta = COINIT_MULTITHREADED;
constexpr DWORD kSta = COINIT_APARTMENTTHREADED;
constexpr auto kInit = ApartmentStep::Init;
constexpr auto kUninit = ApartmentStep::Uninit;

TEST(Apartments, AnswerAsCoInitializeExDoes) {
  // Each case runs its steps on one fresh thread. In the fourth case, for example, MTA and then
  // MTA again give a balance of 2. One uninit leaves 1, so STA is still refused; a second uninit
  // brings it to 0, and STA then succeeds.
  const ApartmentCase cases[] = {
      {__LINE__, {{kInit, kMta, S_OK}, {kInit, kMta, S_FALSE}, {kInit, kSta, RPC_E_CHANGED_MODE}}},
      {__LINE__, {{kInit, kSta, S_OK}, {kInit, kMta, RPC_E_CHANGED_MODE}, {kInit, kSta, S_FALSE}}},
      {__LINE__, {{kInit, kMta, S_OK}, {kUninit, 0, S_OK}, {kInit, kSta, S_OK}}},
      // Every S_FALSE counts: the thread stays until the calls are balanced.
      {__LINE__,
       {{kInit, kMta, S_OK},
        {kInit, kMta, S_FALSE},
        {kUninit, 0, S_OK},
        {kInit, kSta, RPC_E_CHANGED_MODE},
        {kUninit, 0, S_OK},
        {kInit, kSta, S_OK}}},
      // A refused change of mode adds nothing to balance.
      {__LINE__, {{kInit, kSta, S_OK}, {kInit, kMta, RPC_E_CHANGED_MODE}, {kUninit, 0, S_OK}, {kInit, kMta, S_OK}}},
      {__LINE__, {{kUninit, 0, S_OK}, {kInit, kMta, S_OK}}},
      {__LINE__, {{kInit, kMta | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY, S_OK}}},
      {__LINE__, {{kInit, 0x1, E_INVALIDARG}, {kInit, 0x100, E_INVALIDARG}, {kInit, kSta, S_OK}}},
  };
  for (const ApartmentCase& c : cases) {
    SCOPED_TRACE(c.line);
    OnFreshThread([&] {
      // balance counts successful inits minus uninits; any positive balance left after the steps
      // is paid back with CoUninitialize.
      int balance = 0;
      for (const ApartmentStep& step : c.steps) {
        if (step.op == kUninit) {
          CoUninitialize();
          --balance;
          continue;
        }
        const HRESULT hr = CoInitializeEx(nullptr, step.coinit);
        EXPECT_EQ(hr, step.expected);
        // Both S_OK and S_FALSE succeed, and each needs its own CoUninitialize; RPC_E_CHANGED_MODE
        // and E_INVALIDARG add nothing.
        if (SUCCEEDED(hr)) ++balance;
      }
      for (; balance > 0; --balance) CoUninitialize();
    });
  }
  int reserved = 0;
  // A non-null reserved pointer is refused.
  OnFreshThread([&] { EXPECT_EQ(CoInitializeEx(&reserved, kMta), E_INVALIDARG); });
}

TEST(Apartments, BelongToEachThread) {
  // The latch keeps both threads inside their apartments at the same time, so an STA on one thread
  // and an MTA on the other coexist.
  std::latch both_in(2);
  auto enter = [&](DWORD coinit) {
    EXPECT_EQ(CoInitializeEx(nullptr, coinit), S_OK);
    both_in.arrive_and_wait();
    CoUninitialize();
  };
  std::thread single(enter, kSta);
  std::thread multi(enter, kMta);
  single.join();
  multi.join();
}

// A thread outside any apartment can create the table only while some other thread holds the
// multithreaded apartment; a single-threaded one elsewhere does not count.
TEST(Apartments, ThreadsOutsideOneUseTheProcesssMultithreadedApartment) {
  IUnknown* table = nullptr;
  auto create = [&] {
    return CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                            IidOf<IGlobalInterfaceTable>(), reinterpret_cast<void**>(&table));
  };
  OnFreshThread([&] { EXPECT_EQ(create(), CO_E_NOTINITIALIZED); });
  OnFreshThread([&] {  // a single-threaded apartment is no multithreaded one
    ASSERT_EQ(CoInitializeEx(nullptr, kSta), S_OK);
    OnFreshThread([&] { EXPECT_EQ(create(), CO_E_NOTINITIALIZED); });
    CoUninitialize();
  });
  OnFreshThread([&] {
    ASSERT_EQ(CoInitializeEx(nullptr, kMta), S_OK);
    OnFreshThread([&] { EXPECT_EQ(create(), S_OK); });
    CoUninitialize();
  });
  // Once the MTA thread has uninitialised, the process's multithreaded apartment is gone again.
  OnFreshThread([&] { EXPECT_EQ(create(), CO_E_NOTINITIALIZED); });
}

// A counted object that answers IUnknown and one interface of its own.
struct ITestThing : IUnknown {
  // An IID used only by these tests.
  static constexpr IID kIid = {0x1A2B3C4D, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

 protected:
  ~ITestThing() = default;
};

// Answers only IUnknown and ITestThing, both with the same pointer, and never frees itself. The
// tests compare refs to see how many references the table holds.
class CountedThing final : public ITestThing {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IidOf<IUnknown>() && iid != IidOf<ITestThing>()) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<ITestThing*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }  // lives on the test's stack
  std::atomic<ULONG> refs{1};
};

ComPtr<IGlobalInterfaceTable> Git() {
  IGlobalInterfaceTable* table = nullptr;
  EXPECT_EQ(CoGetStdGlobalInterfaceTable(&table), S_OK);
  return ComPtr<IGlobalInterfaceTable>(table);
}

TEST(GlobalInterfaceTable, CookiesFromManyThreadsAreDistinctAndReachEveryThread) {
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  // 4 × 50 = 200 objects; each thread registers its own slice of indices, so the cookies can be
  // checked for uniqueness afterwards.
  std::vector<CountedThing> things(kThreads * kEach);
  std::vector<DWORD> cookies(things.size());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t * kEach; i < (t + 1) * kEach; ++i) {
        EXPECT_EQ(Git()->RegisterInterfaceInGlobal(&things[i], IidOf<ITestThing>(), &cookies[i]), S_OK);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // All 200 cookies differ, and none of them is 0.
  const std::set<DWORD> distinct(cookies.begin(), cookies.end());
  EXPECT_EQ(distinct.size(), cookies.size());
  EXPECT_EQ(distinct.count(0), 0u);
  for (const CountedThing& thing : things) EXPECT_EQ(thing.refs, 2u);  // the table holds one

  // A thread that registered nothing gets each object back by its cookie, as the same pointer.
  OnFreshThread([&] {
    for (size_t i = 0; i < things.size(); ++i) {
      IUnknown* got = nullptr;
      ASSERT_EQ(Git()->GetInterfaceFromGlobal(cookies[i], IidOf<IUnknown>(), reinterpret_cast<void**>(&got)), S_OK);
      EXPECT_EQ(got, static_cast<IUnknown*>(&things[i]));
      got->Release();
    }
  });
  for (size_t i = 0; i < things.size(); ++i) {
    // Revoking drops the table's reference, leaving each object at its starting 1.
    EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(cookies[i]), S_OK);
    EXPECT_EQ(things[i].refs, 1u);
  }
}

// A revoked cookie is refused by both revoke and get, and get clears the out pointer. Registering
// the same object again yields a different cookie.
TEST(GlobalInterfaceTable, RevokedCookiesAreGoneAndNotHandedOutAgain) {
  CountedThing thing;
  DWORD first = 0;
  ASSERT_EQ(Git()->RegisterInterfaceInGlobal(&thing, IidOf<ITestThing>(), &first), S_OK);
  ASSERT_EQ(Git()->RevokeInterfaceFromGlobal(first), S_OK);
  EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(first), E_INVALIDARG);
  void* got = reinterpret_cast<void*>(1);
  EXPECT_EQ(Git()->GetInterfaceFromGlobal(first, IidOf<IUnknown>(), &got), E_INVALIDARG);
  EXPECT_EQ(got, nullptr);
  DWORD second = 0;
  ASSERT_EQ(Git()->RegisterInterfaceInGlobal(&thing, IidOf<ITestThing>(), &second), S_OK);
  EXPECT_NE(second, first);
  EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(second), S_OK);
  EXPECT_EQ(thing.refs, 1u);
}

TEST(GlobalInterfaceTable, RefusesWhatItCannotHold) {
  CountedThing thing;
  DWORD cookie = 7;
  // Registering under an interface the object lacks fails with E_NOINTERFACE and sets the cookie
  // to 0. A null object or a null cookie pointer is refused. None of these failures takes a
  // reference.
  EXPECT_EQ(Git()->RegisterInterfaceInGlobal(&thing, IidOf<IClassFactory>(), &cookie), E_NOINTERFACE);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(Git()->RegisterInterfaceInGlobal(nullptr, IidOf<IUnknown>(), &cookie), E_INVALIDARG);
  EXPECT_EQ(Git()->RegisterInterfaceInGlobal(&thing, IidOf<IUnknown>(), nullptr), E_INVALIDARG);
  EXPECT_EQ(thing.refs, 1u);
}

// A counted object that ends when its count reaches 0 and whose queries can
// be held half-way, so that a revoke can be started while one is running.
class EndingThing final : public ITestThing {
 public:
  // With hold_queries set, the query signals query_entered and waits for query_may_finish, so the
  // test can start a revoke while a get is inside this call. used_after_end records any query made
  // after the count reached 0.
  HRESULT QueryInterface(REFIID, void** object) override {
    if (hold_queries) {
      query_entered.count_down();
      query_may_finish.wait();
    }
    if (ended) used_after_end = true;
    *object = static_cast<ITestThing*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    const ULONG left = --refs;
    // ended marks the count reaching 0 without freeing anything.
    if (left == 0) ended = true;
    return left;
  }

  std::atomic<ULONG> refs{1};
  std::atomic<bool> ended{false};
  std::atomic<bool> used_after_end{false};
  std::atomic<bool> hold_queries{false};
  // Both latches count 1, so each can be used once per object.
  std::latch query_entered{1};
  std::latch query_may_finish{1};
};

TEST(GlobalInterfaceTable, RevokeOnAnotherThreadDoesNotEndAnObjectMidGet) {
  EndingThing thing;
  DWORD cookie = 0;
  ASSERT_EQ(Git()->RegisterInterfaceInGlobal(&thing, IidOf<ITestThing>(), &cookie), S_OK);
  thing.Release();  // the table's reference is the only one left
  // Set only now, so that only the get below is held.
  thing.hold_queries = true;

  IUnknown* got = nullptr;
  std::thread getter([&] {
    EXPECT_EQ(Git()->GetInterfaceFromGlobal(cookie, IidOf<IUnknown>(), reinterpret_cast<void**>(&got)), S_OK);
  });
  // The get is now inside QueryInterface on the table's object.
  thing.query_entered.wait();
  std::atomic<bool> revoked{false};
  // If the revoke dropped the table's reference now, the count would reach 0 while the query is
  // still using the object; so the revoke must wait.
  CBlockedThread revoker([&] {
    EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(cookie), S_OK);
    revoked = true;
  });
  EXPECT_TRUE(revoker.IsBlocked());  // held off while the get runs
  EXPECT_FALSE(thing.ended);
  // Letting the query finish lets the get add its reference before the revoke drops the table's
  // reference.
  thing.query_may_finish.count_down();
  getter.join();
  revoker.Join();

  EXPECT_TRUE(revoked);
  EXPECT_FALSE(thing.used_after_end);
  ASSERT_EQ(got, static_cast<IUnknown*>(&thing));
  EXPECT_FALSE(thing.ended);  // the get's reference keeps it
  got->Release();
  // Releasing the get's reference, the last one, ends the object.
  EXPECT_TRUE(thing.ended);
}

// An object on the heap that the table alone keeps alive: it ends, and is
// freed, when its last reference goes. It knows the cookie it was registered
// under, so a fetch can tell whether it got the object of its cookie.
class HeapThing final : public CCountedObject<HeapThing, ITestThing> {
 public:
  // alive counts live HeapThings across all threads; the test expects 0 at the end.
  HeapThing() { ++alive; }

  // Set before the cookie is published, so a fetcher that reads it can tell whether it got the
  // object of its cookie.
  std::atomic<DWORD> cookie{0};
  static inline std::atomic<int> alive{0};

 private:
  friend class CCountedObject<HeapThing, ITestThing>;
  // Private, so that only CCountedObject can destroy the object.
  ~HeapThing() { --alive; }
};

// Owners register objects, fetch them back and revoke them, round after
// round, while fetchers ask for the cookie each owner published last. A
// fetch gets the object of its cookie or, once that is revoked, fails; the
// revoke frees the object only after every fetch that got it has released it
// (the sanitizers see any use after), and nothing is left at the end.
TEST(GlobalInterfaceTable, RegisterFetchAndRevokeUnderContention) {
  constexpr int kOwners = 3;
  constexpr int kFetchers = 2;
  constexpr int kRounds = 400;
  // The last cookie each owner published; 0 means none yet.
  std::array<std::atomic<DWORD>, kOwners> published{};
  // Fetchers keep looping until every owner has finished its rounds.
  std::atomic<int> owners_running{kOwners};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int owner = 0; owner < kOwners; ++owner) {
    threads.emplace_back([&, owner] {
      for (int round = 0; round < kRounds; ++round) {
        auto* thing = new HeapThing();
        DWORD cookie = 0;
        if (Git()->RegisterInterfaceInGlobal(thing, IidOf<ITestThing>(), &cookie) != S_OK) ++wrong;
        thing->cookie = cookie;
        thing->Release();  // the table's reference is the only one left
        published[owner] = cookie;
        IUnknown* got = nullptr;
        // The owner's own fetch must return the very object it registered.
        if (Git()->GetInterfaceFromGlobal(cookie, IidOf<IUnknown>(), reinterpret_cast<void**>(&got)) != S_OK ||
            got != static_cast<IUnknown*>(thing)) {
          ++wrong;
        }
        if (got) got->Release();
        // The revoke must succeed even while fetchers still hold the object; the object is freed
        // only when the last of their references goes.
        if (Git()->RevokeInterfaceFromGlobal(cookie) != S_OK) ++wrong;
      }
      --owners_running;
    });
  }
  for (int fetcher = 0; fetcher < kFetchers; ++fetcher) {
    threads.emplace_back([&] {
      // Fetchers cycle through the owners and read each one's latest cookie, which may be revoked
      // at any moment.
      for (int owner = 0; owners_running > 0; owner = (owner + 1) % kOwners) {
        const DWORD cookie = published[owner];
        if (cookie == 0) continue;
        ITestThing* got = nullptr;
        const HRESULT hr = Git()->GetInterfaceFromGlobal(cookie, IidOf<ITestThing>(), reinterpret_cast<void**>(&got));
        if (hr == S_OK) {
          // The cast holds because only HeapThings are registered in this test; a fetched object
          // must carry the cookie it was fetched by.
          if (static_cast<HeapThing*>(got)->cookie != cookie) ++wrong;
          got->Release();
        } else if (hr != E_INVALIDARG) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // Every HeapThing was freed, so no reference was leaked.
  EXPECT_EQ(HeapThing::alive, 0);
}

TEST(GlobalInterfaceTable, IsTheBuiltInClassOfCoCreateInstance) {
  OnFreshThread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, kMta), S_OK);
    IGlobalInterfaceTable* created = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IidOf<IGlobalInterfaceTable>(),
                               reinterpret_cast<void**>(&created)),
              S_OK);
    // CoCreateInstance hands back the same table that Git returns.
    EXPECT_EQ(created, Git().Get());
    if (created) created->Release();
    CountedThing outer;
    IUnknown* aggregated = nullptr;
    // The table refuses to be aggregated.
    EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, &outer, CLSCTX_ALL, IidOf<IUnknown>(),
                               reinterpret_cast<void**>(&aggregated)),
              CLASS_E_NOAGGREGATION);
    CoUninitialize();
  });
}

class ClassLookup : public ::testing::Test {
 protected:
  // Each test in this fixture runs in the MTA, with the private registry held in root_.
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, kMta), S_OK); }
  void TearDown() override { CoUninitialize(); }

  // Writes only the InprocServer32 default value, in the machine hive's classes.
  static void RegisterServer(const CLSID& clsid, const std::wstring& path) {
    ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine,
                                L"SOFTWARE\\Classes\\CLSID\\" + FormatGuid(clsid) + L"\\InprocServer32", L"", path),
              S_OK);
  }
  static HRESULT Create(const CLSID& clsid, DWORD clsctx = CLSCTX_ALL) {
    // The out pointer starts non-null so the test sees each failure clear it.
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    const HRESULT hr =
        CoCreateInstance(clsid, nullptr, clsctx, IidOf<IUnknown>(), reinterpret_cast<void**>(&object));
    EXPECT_EQ(object, nullptr);  // every case below fails
    return hr;
  }

  static constexpr CLSID kClass = {0x0BADC0DE, 0x1111, 0x2222, {3, 3, 4, 4, 5, 5, 6, 6}};
  ScopedRegistryRoot root_;
};

TEST_F(ClassLookup, FailsForEachMissingPieceOfAServer) {
  // Each step adds one piece: no key gives REGDB_E_CLASSNOTREG, and a path to no file gives
  // E_MOD_NOT_FOUND. A library without the class gives CO_E_ERRORINDLL, and an unreadable hive
  // gives REGDB_E_READREGDB.
  EXPECT_EQ(Create(kClass), REGDB_E_CLASSNOTREG);
  RegisterServer(kClass, L"/nonexistent/libnothing.so");
  EXPECT_EQ(Create(kClass), E_MOD_NOT_FOUND);
  // Asking only for a local server does not use the InprocServer32 entry, so the class counts as
  // unregistered.
  EXPECT_EQ(Create(kClass, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
  Dl_info info{};
  // dladdr gives the file of the library that defines CoCreateInstance, a real shared object to
  // register as a server.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&CoCreateInstance), &info), 0);
  RegisterServer(kClass, NarrowToWide(info.dli_fname));  // loads, but serves no classes
  EXPECT_EQ(Create(kClass), CO_E_ERRORINDLL);
  root_.WriteHiveText("machine.reg", "broken");
  EXPECT_EQ(Create(kClass), REGDB_E_READREGDB);
}

// A server path that names no regular file is not loaded: the loader would
// wait for ever on a FIFO. The failure names the path and what it is.
TEST_F(ClassLookup, AServerPathThatNamesNoRegularFileIsRefusedWithoutWaiting) {
  // Each path ends in .so but is a FIFO, a directory or a character device.
  const std::string fifo = root_.Folder() + "/fifo.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = root_.Folder() + "/folder.so";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Row {
    int line;
    std::string path;
    const wchar_t* kind;
  };
  const Row rows[] = {
      {__LINE__, fifo, L"a FIFO"},
      {__LINE__, folder, L"a directory"},
      {__LINE__, "/dev/null", L"a character device"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    RegisterServer(kClass, NarrowToWide(row.path));
    // answered is false if the create never came back, which the assert then reports as a wait.
    const ChildAnswer answer = CallInChild([] { return Create(kClass); });
    ASSERT_TRUE(answer.answered) << "the load waited";
    EXPECT_EQ(answer.hr, E_MOD_NOT_FOUND);
    // The description names the path and the kind of file it is.
    EXPECT_EQ(answer.description,
              L"The server module \"" + NarrowToWide(row.path) + L"\" cannot be loaded: it is " + row.kind + L".");
  }
}

// Both lookups fail before anything is registered.
TEST_F(ClassLookup, ProgIdsMapBothWays) {
  LPOLESTR prog_id = nullptr;
  EXPECT_EQ(ProgIDFromCLSID(kClass, &prog_id), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(prog_id, nullptr);
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID(L"Test.Thing.1", &clsid), CO_E_CLASSSTRING);

  const std::wstring guid = FormatGuid(kClass);
  // The CLSID-to-ProgID mapping sits in the machine hive and the reverse mapping in the user hive,
  // so both lookups read the merged classes view.
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"SOFTWARE\\Classes\\CLSID\\" + guid + L"\\ProgID", L"",
                              L"Test.Thing.1"),
            S_OK);
  ASSERT_EQ(RegistrySetString(RegistryHive::CurrentUser, L"Software\\Classes\\Test.Thing.1\\CLSID", L"", guid), S_OK);
  ASSERT_EQ(RegistrySetString(RegistryHive::CurrentUser, L"Software\\Classes\\Test.Bad\\CLSID", L"", L"{not-a-guid}"),
            S_OK);
  ASSERT_EQ(ProgIDFromCLSID(kClass, &prog_id), S_OK);
  EXPECT_STREQ(prog_id, L"Test.Thing.1");
  CoTaskMemFree(prog_id);
  // The ProgID lookup ignores letter case.
  EXPECT_EQ(CLSIDFromProgID(L"test.thing.1", &clsid), S_OK);
  EXPECT_EQ(clsid, kClass);
  // A ProgID whose CLSID value does not parse gives CO_E_CLASSSTRING, and so does a name with
  // backslashes.
  EXPECT_EQ(CLSIDFromProgID(L"Test.Bad", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(L"Bad\\\\Name", &clsid), CO_E_CLASSSTRING);
}

}  // namespace
