/*
 * Drives every COM entry point of Quobel through the interface it belongs to and checks the
 * behaviour the entries share. Before Initialize only twelve methods answer; the rest return the
 * not-connected result, with thread error information naming the declaring interface, the source
 * and a fixed message. Other tests cover null out-pointer reports, the clearing of out values, the
 * identity strings of a new object, and which interfaces QueryInterface, ISupportErrorInfo and
 * IProvideClassInfo2 accept. They also show how nested calls, thrown exceptions and failed
 * construction turn into results and reports. AllCalls builds one call per MethodId with valid
 * arguments, and the coverage test ties the table to kMethodCount. The thread tests run many
 * objects, or one shared object, at once and check that no call context is left behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "quobel_test_support.h"

namespace {

// The two driver errors these tests expect. Each is compared exactly, so changing either code
// fails every test that uses it.
constexpr HRESULT kNotConnected = MakeHResult(0x8004701D);
constexpr HRESULT kNullPointer = MakeHResult(0x80047058);

using Call = std::function<HRESULT(Quobel&)>;

// Every COM method called through its interface with valid arguments.
std::vector<std::pair<MethodId, Call>> AllCalls() {
  // The out arguments are function statics: the lambdas use them without capturing them, and they
  // outlive the returned table. Nothing reads back the values written to them.
  static CBstr bstr;
  static LONG l;
  static double d;
  static VARIANT_BOOL vb;
  static SHORT s;
  static QuobelModeEnum mode;
  static QuobelRangeEnum range;
  static QuobelActiveLevelSelectEnum select;
  using M = MethodId;
  // These four casts choose the interface each call goes through, so every method is entered
  // through the vtable of the interface that declares or inherits it.
  auto drv = [](Quobel& q) -> IQuobel& { return q; };
  auto op = [](Quobel& q) -> IIviDriverOperation& { return q; };
  auto id = [](Quobel& q) -> IIviDriverIdentity& { return q; };
  auto ut = [](Quobel& q) -> IIviDriverUtility& { return q; };
  // Interface getters hand out a reference that the caller must release; release does that, and
  // skips the null a failing getter leaves.
  auto release = [](IUnknown* p) {
    if (p) p->Release();
  };
  // One entry per MethodId. PROPERTY_CALLS expands each attribute into its get and put pair, so a
  // new attribute needs one macro line here and nothing more.
  return {
      {M::IIviDriver_Initialize, [=](Quobel& q) { CBstr r(L"x"); return drv(q).Initialize(r.Get(), 0, 0, nullptr); }},
      {M::IIviDriver_Close, [=](Quobel& q) { return drv(q).Close(); }},
      {M::IIviDriver_get_DriverOperation,
       [=](Quobel& q) { IIviDriverOperation* p = nullptr; HRESULT hr = drv(q).get_DriverOperation(&p); release(p); return hr; }},
      {M::IIviDriver_get_Identity,
       [=](Quobel& q) { IIviDriverIdentity* p = nullptr; HRESULT hr = drv(q).get_Identity(&p); release(p); return hr; }},
      {M::IIviDriver_get_Utility,
       [=](Quobel& q) { IIviDriverUtility* p = nullptr; HRESULT hr = drv(q).get_Utility(&p); release(p); return hr; }},
      {M::IIviDriver_get_Initialized, [=](Quobel& q) { return drv(q).get_Initialized(&vb); }},
      {M::IIviDriverOperation_get_LogicalName, [=](Quobel& q) { return op(q).get_LogicalName(&bstr); }},
      {M::IIviDriverOperation_get_IoResourceDescriptor, [=](Quobel& q) { return op(q).get_IoResourceDescriptor(&bstr); }},
      {M::IIviDriverOperation_get_Cache, [=](Quobel& q) { return op(q).get_Cache(&vb); }},
      {M::IIviDriverOperation_put_Cache, [=](Quobel& q) { return op(q).put_Cache(0); }},
      {M::IIviDriverOperation_get_InterchangeCheck, [=](Quobel& q) { return op(q).get_InterchangeCheck(&vb); }},
      {M::IIviDriverOperation_put_InterchangeCheck, [=](Quobel& q) { return op(q).put_InterchangeCheck(0); }},
      {M::IIviDriverOperation_get_QueryInstrumentStatus, [=](Quobel& q) { return op(q).get_QueryInstrumentStatus(&vb); }},
      {M::IIviDriverOperation_put_QueryInstrumentStatus, [=](Quobel& q) { return op(q).put_QueryInstrumentStatus(0); }},
      {M::IIviDriverOperation_get_RangeCheck, [=](Quobel& q) { return op(q).get_RangeCheck(&vb); }},
      {M::IIviDriverOperation_put_RangeCheck, [=](Quobel& q) { return op(q).put_RangeCheck(0); }},
      {M::IIviDriverOperation_get_RecordCoercions, [=](Quobel& q) { return op(q).get_RecordCoercions(&vb); }},
      {M::IIviDriverOperation_put_RecordCoercions, [=](Quobel& q) { return op(q).put_RecordCoercions(0); }},
      {M::IIviDriverOperation_get_Simulate, [=](Quobel& q) { return op(q).get_Simulate(&vb); }},
      {M::IIviDriverOperation_put_Simulate, [=](Quobel& q) { return op(q).put_Simulate(0); }},
      {M::IIviDriverOperation_get_DriverSetup, [=](Quobel& q) { return op(q).get_DriverSetup(&bstr); }},
      {M::IIviDriverOperation_InvalidateAllAttributes, [=](Quobel& q) { return op(q).InvalidateAllAttributes(); }},
      {M::IIviDriverOperation_ClearInterchangeWarnings, [=](Quobel& q) { return op(q).ClearInterchangeWarnings(); }},
      {M::IIviDriverOperation_GetNextInterchangeWarning, [=](Quobel& q) { return op(q).GetNextInterchangeWarning(&bstr); }},
      {M::IIviDriverOperation_ResetInterchangeCheck, [=](Quobel& q) { return op(q).ResetInterchangeCheck(); }},
      {M::IIviDriverOperation_GetNextCoercionRecord, [=](Quobel& q) { return op(q).GetNextCoercionRecord(&bstr); }},
      {M::IIviComponentIdentity_get_Description, [=](Quobel& q) { return id(q).get_Description(&bstr); }},
      {M::IIviComponentIdentity_get_Revision, [=](Quobel& q) { return id(q).get_Revision(&bstr); }},
      {M::IIviComponentIdentity_get_Vendor, [=](Quobel& q) { return id(q).get_Vendor(&bstr); }},
      {M::IIviDriverIdentity_get_Identifier, [=](Quobel& q) { return id(q).get_Identifier(&bstr); }},
      {M::IIviDriverIdentity_get_GroupCapabilities, [=](Quobel& q) { return id(q).get_GroupCapabilities(&bstr); }},
      {M::IIviDriverIdentity_get_InstrumentFirmwareRevision,
       [=](Quobel& q) { return id(q).get_InstrumentFirmwareRevision(&bstr); }},
      {M::IIviDriverIdentity_get_InstrumentManufacturer, [=](Quobel& q) { return id(q).get_InstrumentManufacturer(&bstr); }},
      {M::IIviDriverIdentity_get_InstrumentModel, [=](Quobel& q) { return id(q).get_InstrumentModel(&bstr); }},
      {M::IIviDriverIdentity_get_SpecificationMajorVersion, [=](Quobel& q) { return id(q).get_SpecificationMajorVersion(&l); }},
      {M::IIviDriverIdentity_get_SpecificationMinorVersion, [=](Quobel& q) { return id(q).get_SpecificationMinorVersion(&l); }},
      {M::IIviDriverIdentity_get_SupportedInstrumentModels,
       [=](Quobel& q) { return id(q).get_SupportedInstrumentModels(&bstr); }},
      {M::IIviDriverUtility_Disable, [=](Quobel& q) { return ut(q).Disable(); }},
      {M::IIviDriverUtility_ErrorQuery, [=](Quobel& q) { return ut(q).ErrorQuery(&l, &bstr); }},
      {M::IIviDriverUtility_LockObject, [=](Quobel& q) { return ut(q).LockObject(); }},
      {M::IIviDriverUtility_Reset, [=](Quobel& q) { return ut(q).Reset(); }},
      {M::IIviDriverUtility_ResetWithDefaults, [=](Quobel& q) { return ut(q).ResetWithDefaults(); }},
      {M::IIviDriverUtility_SelfTest, [=](Quobel& q) { return ut(q).SelfTest(&l, &bstr); }},
      {M::IIviDriverUtility_UnlockObject, [=](Quobel& q) { return ut(q).UnlockObject(); }},
      {M::IQuobel_ConfigureMode, [=](Quobel& q) { return drv(q).ConfigureMode(QuobelModeConstantCurrent); }},
      {M::IQuobel_QueryMode, [=](Quobel& q) { return drv(q).QueryMode(&mode); }},
      {M::IQuobel_MeasureVoltage, [=](Quobel& q) { return drv(q).MeasureVoltage(&d); }},
      {M::IQuobel_MeasureCurrent, [=](Quobel& q) { return drv(q).MeasureCurrent(&d); }},
      {M::IQuobel_ConfigureSlewRate, [=](Quobel& q) { return drv(q).ConfigureSlewRate(1.0); }},
      {M::IQuobel_QuerySlewRate, [=](Quobel& q) { return drv(q).QuerySlewRate(&d); }},
      {M::IQuobel_ConfigureRange, [=](Quobel& q) { return drv(q).ConfigureRange(QuobelRangeHigh); }},
      {M::IQuobel_QueryRange, [=](Quobel& q) { return drv(q).QueryRange(&range); }},
      {M::IQuobel_QueryInputTripRegister, [=](Quobel& q) { return drv(q).QueryInputTripRegister(&s); }},
      {M::IQuobel_QueryInputStateRegister, [=](Quobel& q) { return drv(q).QueryInputStateRegister(&s); }},
#define PROPERTY_CALLS(Name, var, value)                                                      \
  {M::IQuobel_get_##Name, [=](Quobel& q) { return drv(q).get_##Name(&var); }}, \
      {M::IQuobel_put_##Name, [=](Quobel& q) { return drv(q).put_##Name(value); }},
      PROPERTY_CALLS(InputEnabled, vb, VARIANT_TRUE)
      PROPERTY_CALLS(OperatingMode, mode, QuobelModeConstantCurrent)
      PROPERTY_CALLS(Dropout_Voltage, d, 1.0)
      PROPERTY_CALLS(SlowStartEnabled, vb, VARIANT_TRUE)
      PROPERTY_CALLS(TransientFrequency, d, 1.0)
      PROPERTY_CALLS(TransientDutyCycle, d, 50.0)
      PROPERTY_CALLS(VoltageLimit, d, 1.0)
      PROPERTY_CALLS(CurrentLimit, d, 1.0)
      PROPERTY_CALLS(ActiveLevelSelect, select, QuobelActiveLevelSelectLevelA)
      PROPERTY_CALLS(Enable600WMode, vb, VARIANT_TRUE)
      PROPERTY_CALLS(OperatingRange, range, QuobelRangeHigh)
      PROPERTY_CALLS(LevelA, d, 1.0)
      PROPERTY_CALLS(LevelB, d, 1.0)
#undef PROPERTY_CALLS
  };
}


}  // namespace

TEST(ComEntry, EveryMethodHasACallAndTheTableCoversThemAll) {
  std::set<int> seen;
  // A set ignores duplicates, so its size equals kMethodCount only when the table holds that many
  // distinct methods.
  for (const auto& [method, call] : AllCalls()) seen.insert(static_cast<int>(method));
  EXPECT_EQ(seen.size(), static_cast<size_t>(kMethodCount));
}

TEST(ComEntry, BeforeInitializeOnlyTheTwelveAnswer) {
  // These calls need no connection: Initialize itself, the three interface getters,
  // get_Initialized, and the fixed identity values.
  const std::set<MethodId> answering = {
      MethodId::IIviDriver_Initialize,
      MethodId::IIviDriver_get_DriverOperation,
      MethodId::IIviDriver_get_Identity,
      MethodId::IIviDriver_get_Utility,
      MethodId::IIviDriver_get_Initialized,
      MethodId::IIviComponentIdentity_get_Description,
      MethodId::IIviComponentIdentity_get_Revision,
      MethodId::IIviComponentIdentity_get_Vendor,
      MethodId::IIviDriverIdentity_get_Identifier,
      MethodId::IIviDriverIdentity_get_SpecificationMajorVersion,
      MethodId::IIviDriverIdentity_get_SpecificationMinorVersion,
      MethodId::IIviDriverIdentity_get_SupportedInstrumentModels,
  };
  ComPtr<Quobel> q = NewQuobel();
  for (const auto& [method, call] : AllCalls()) {
    const CMethodDescriptor& d = Descriptor(method);
    SCOPED_TRACE(std::string(d.MethodName().begin(), d.MethodName().end()));
    // Clearing the thread's error information first means e.present reflects this call alone.
    SetErrorInfo(0, nullptr);
    const HRESULT hr = call(*q);
    const ThreadError e = TakeThreadError();
    if (answering.count(method)) {
      // An answering method may still fail for other reasons, so the test only rules out the
      // not-connected result.
      EXPECT_NE(hr, kNotConnected);
      continue;
    }
    EXPECT_EQ(hr, kNotConnected);
    ASSERT_TRUE(e.present);
    EXPECT_EQ(e.description, L"Quobel: A connection to the instrument has not been established.");
    // The report names the interface recorded in the method's descriptor, which is not always the
    // interface the call went through.
    EXPECT_EQ(e.iid, d.InterfaceId());
    EXPECT_EQ(e.source, L"Quobel.Quobel.1");
    EXPECT_EQ(e.help_context, 0u);
  }
}

TEST(ComEntry, NullOutPointerIsMessage22WithMethodAndParameter) {
  ComPtr<Quobel> q = NewQuobel();
  // The out parameter of get_Initialized is named val; the message quotes both the method name and
  // the parameter name.
  EXPECT_EQ(static_cast<IIviDriver*>(q.Get())->get_Initialized(nullptr), kNullPointer);
  ThreadError e = TakeThreadError();
  EXPECT_EQ(e.description, L"Quobel: Null pointer passed for method get_Initialized, parameter val.");
  EXPECT_EQ(e.iid, IIviDriver::kIid);

  EXPECT_EQ(static_cast<IIviDriverIdentity*>(q.Get())->get_Description(nullptr), kNullPointer);
  e = TakeThreadError();
  EXPECT_EQ(e.description, L"Quobel: Null pointer passed for method get_Description, parameter val.");
  EXPECT_EQ(e.iid, IIviComponentIdentity::kIid);  // declared there, called through IIviDriverIdentity
}

TEST(ComEntry, OutValueIsEmptiedBeforeTheHookRuns) {
  ComPtr<Quobel> q = NewQuobel();
  LONG major = 99;
  EXPECT_EQ(static_cast<IIviDriverIdentity*>(q.Get())->get_SpecificationMajorVersion(&major), S_OK);
  // Expecting 0 rather than the 99 passed in shows that the caller's value did not survive the
  // call.
  EXPECT_EQ(major, 0);
}

TEST(ComEntry, IdentityAnswersOnAFreshObject) {
  ComPtr<Quobel> q = NewQuobel();
  IIviDriverIdentity* identity = q.Get();
  struct Row {
    HRESULT (IIviDriverIdentity::*get)(BSTR*);
    const wchar_t* want;
  };
  const Row rows[] = {{&IIviDriverIdentity::get_Description, L"IVI Driver for Quobel"},
                      {&IIviDriverIdentity::get_Revision, L"1.0.0.0"},
                      {&IIviDriverIdentity::get_Vendor, L"Vandrel"},
                      {&IIviDriverIdentity::get_Identifier, L"Quobel"},
                      {&IIviDriverIdentity::get_SupportedInstrumentModels, L"QuobelP"}};
  for (const Row& r : rows) {
    CBstr value;
    // The call goes through a member pointer, so each row's getter runs through the
    // IIviDriverIdentity vtable, including the getters that interface inherits.
    ASSERT_EQ((identity->*r.get)(&value), S_OK);
    EXPECT_EQ(value.View(), r.want);
  }
  VARIANT_BOOL initialized = VARIANT_TRUE;
  EXPECT_EQ(static_cast<IIviDriver*>(q.Get())->get_Initialized(&initialized), S_OK);
  EXPECT_EQ(initialized, VARIANT_FALSE);
  // A new object has no model until Initialize chooses one.
  EXPECT_EQ(q->GetModel(), L"");
}

TEST(ComEntry, QueryInterfaceAnswersExactlyTheClassInterfaces) {
  ComPtr<Quobel> q = NewQuobel();
  const IID answered[] = {IUnknown::kIid,          ISupportErrorInfo::kIid,   IProvideClassInfo::kIid,
                          IProvideClassInfo2::kIid, IQuobel::kIid,             IIviDriver::kIid,
                          IIviDriverOperation::kIid, IIviDriverIdentity::kIid, IIviComponentIdentity::kIid,
                          IIviDriverUtility::kIid};
  for (const IID& iid : answered) {
    IUnknown* p = nullptr;
    EXPECT_EQ(q->QueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK) << FormatGuid(iid).size();
    if (p) p->Release();
  }
  const IID idispatch = {0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // p starts out non-null, so the null check below proves that a refused QueryInterface writes
  // null to its out pointer.
  IUnknown* p = reinterpret_cast<IUnknown*>(1);
  // An interface outside the class's list must be refused with E_NOINTERFACE.
  EXPECT_EQ(q->QueryInterface(idispatch, reinterpret_cast<void**>(&p)), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);

  IIviDriverOperation* operation = nullptr;
  ASSERT_EQ(static_cast<IIviDriver*>(q.Get())->get_DriverOperation(&operation), S_OK);
  // get_DriverOperation hands back the object itself, seen as IIviDriverOperation, with a
  // reference the test then releases.
  EXPECT_EQ(operation, static_cast<IIviDriverOperation*>(q.Get()));
  operation->Release();
}

TEST(ComEntry, SupportErrorInfoAnswersTheEightInterfaces) {
  ComPtr<Quobel> q = NewQuobel();
  ISupportErrorInfo* support = q.Get();
  // Inherited interfaces and class-info interfaces report support for error info; IUnknown and
  // ISupportErrorInfo itself answer S_FALSE.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IIviComponentIdentity::kIid), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IProvideClassInfo2::kIid), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IQuobel::kIid), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IUnknown::kIid), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(ISupportErrorInfo::kIid), S_FALSE);
}

TEST(ComEntry, ProvideClassInfo2RefusesTheSourceInterface) {
  ComPtr<Quobel> q = NewQuobel();
  GUID g = IQuobel::kIid;
  // g starts as a real IID, so checking for GUID_NULL proves that the refusal wrote the out value.
  EXPECT_EQ(static_cast<IProvideClassInfo2*>(q.Get())->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &g), E_FAIL);
  EXPECT_EQ(g, GUID_NULL);
  // A kind the method does not know is refused as an invalid argument, not as E_FAIL.
  EXPECT_EQ(static_cast<IProvideClassInfo2*>(q.Get())->GetGUID(7, &g), E_INVALIDARG);
}

namespace {

// A test double whose hooks make nested calls and raise errors, to show which
// interface a report names while calls are nested.
class NestingQuobel : public Quobel {
 public:
  // This runs inside the get_Vendor entry, so get_Vendor's call context is active when the nested
  // call begins.
  HRESULT get_VendorImpl(BSTR* val) override {
    // Nested call through another interface: its own report names its own interface.
    LONG value = 0;
    // The nested entry pushes a context of its own; the report taken right after it names
    // IIviDriverIdentity and the property.
    HRESULT nested = static_cast<IIviDriverIdentity*>(this)->get_SpecificationMinorVersion(&value);
    nested_error = TakeThreadError();
    EXPECT_EQ(nested, MakeHResult(0x80047012));
    *val = nullptr;
    // After it returns, a report names the caller again.
    return GetErrorReporter()->ReportCurrentMethodNotSupported(L"");
  }
  HRESULT get_SpecificationMinorVersionImpl(LONG*) override {
    return GetErrorReporter()->ReportCurrentPropertyNotSupported(L"");
  }
  // Keeps the nested report so the test can inspect it after the outer call has returned.
  ThreadError nested_error;
};

}  // namespace

TEST(ComEntry, NestedCallReportsAgainstItsOwnInterfaceThenTheCallers) {
  NestingQuobel* raw = nullptr;
  ASSERT_EQ(Quobel::CreateInstanceOf(&raw), S_OK);
  ComPtr<NestingQuobel> q;
  q.Attach(raw);
  BSTR vendor = nullptr;
  // get_Vendor is declared on IIviComponentIdentity, so the outer report names that interface even
  // though the call came through IIviDriverIdentity.
  EXPECT_EQ(static_cast<IIviDriverIdentity*>(q.Get())->get_Vendor(&vendor), MakeHResult(0x80047011));
  const ThreadError outer = TakeThreadError();
  EXPECT_EQ(outer.iid, IIviComponentIdentity::kIid);
  EXPECT_EQ(outer.description, L"Quobel: Does not support this class-compliant feature: method get_Vendor.");
  EXPECT_EQ(q->nested_error.iid, IIviDriverIdentity::kIid);
  EXPECT_EQ(q->nested_error.description,
            L"Quobel: Does not support this class-compliant feature: property get_SpecificationMinorVersion.");
}

namespace {

class ThrowingQuobel : public Quobel {
 public:
  // The bad_alloc escapes the hook, and the test expects the entry to turn it into E_OUTOFMEMORY.
  HRESULT get_VendorImpl(BSTR*) override { throw std::bad_alloc(); }
  HRESULT get_RevisionImpl(BSTR*) override { PopCommand(); return S_OK; }  // empty stack throws E_FAIL
};

}  // namespace

TEST(ComEntry, ExceptionsInsideAnEntryBecomeItsResult) {
  ThrowingQuobel* raw = nullptr;
  ASSERT_EQ(Quobel::CreateInstanceOf(&raw), S_OK);
  ComPtr<ThrowingQuobel> q;
  q.Attach(raw);
  BSTR text = nullptr;
  // Both exceptions end up as the entry's return value instead of leaving the COM boundary.
  EXPECT_EQ(static_cast<IIviDriverIdentity*>(q.Get())->get_Vendor(&text), E_OUTOFMEMORY);
  EXPECT_EQ(static_cast<IIviDriverIdentity*>(q.Get())->get_Revision(&text), E_FAIL);
  // The call context was popped on the way out: the object still works.
  EXPECT_FALSE(q->HasCallContext());
  CBstr description;
  // A later call that succeeds shows that neither failure left state behind to block it.
  EXPECT_EQ(static_cast<IIviDriverIdentity*>(q.Get())->get_Description(&description), S_OK);
}

namespace {

// A construction that fails the way a member's allocation or set-up would.
template <class Failure>
class UnconstructibleQuobel : public Quobel {
 public:
  // Throws before construction completes, so CreateInstanceOf never has an object to hand out.
  UnconstructibleQuobel() { throw Failure(); }
};

// Carries its own code, so the test can check that CreateInstanceOf passes an HResultError's code
// through unchanged.
struct LockCreationFailure : HResultError {
  LockCreationFailure() : HResultError(MakeHResult(0x800705AA)) {}
};

}  // namespace

TEST(ComEntry, AFailedConstructionHandsOutNoObject) {
  UnconstructibleQuobel<std::bad_alloc>* no_memory = nullptr;
  // bad_alloc maps to E_OUTOFMEMORY, and the out pointer is left null.
  EXPECT_EQ(Quobel::CreateInstanceOf(&no_memory), E_OUTOFMEMORY);
  EXPECT_EQ(no_memory, nullptr);
  UnconstructibleQuobel<LockCreationFailure>* no_lock = nullptr;
  EXPECT_EQ(Quobel::CreateInstanceOf(&no_lock), MakeHResult(0x800705AA));
  EXPECT_EQ(no_lock, nullptr);
}

TEST(ComEntry, ConcurrentFirstCallsOnManyObjectsAreSafe) {
  std::vector<std::thread> threads;
  // Eight threads, each with its own object, alternate a call that succeeds with one that reports
  // an error.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      ComPtr<Quobel> q = NewQuobel();
      for (int i = 0; i < 50; ++i) {
        CBstr text;
        EXPECT_EQ(static_cast<IIviDriverIdentity*>(q.Get())->get_Description(&text), S_OK);
        EXPECT_EQ(static_cast<IIviDriver*>(q.Get())->Close(), kNotConnected);
        // Discards the thread's error information so that each loop starts clean.
        TakeThreadError();
      }
    });
  }
  for (auto& t : threads) t.join();
}

TEST(ComEntry, OneObjectServesManyThreadsOneCallAtATime) {
  ComPtr<Quobel> q = NewQuobel();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Four threads share one object. The test only checks that every call succeeds and that no
    // call context remains once all threads have joined.
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        VARIANT_BOOL v = 0;
        EXPECT_EQ(static_cast<IIviDriver*>(q.Get())->get_Initialized(&v), S_OK);
      }
    });
  }
  for (auto& t : threads) t.join();
  // Every entry popped its context even while other threads were calling in.
  EXPECT_FALSE(q->HasCallContext());
}
