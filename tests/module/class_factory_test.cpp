/*
 * Exercises the module's class factory the way a client would. Each test registers the server,
 * fetches the factory for CLSID_Quobel through CoGetClassObject, and creates objects with it. The
 * tests then check several things: the module's unload answer against live objects and server
 * locks, which class and interface requests are refused, and what the objects answer to
 * QueryInterface. They also check the coclass's type information, the source that error objects
 * name, and aggregation under an outer object. ModuleTest supplies the apartment and a private
 * registry.
 */
#include <atomic>

#include "module_support.h"
#include "quobel_interfaces.h"

namespace {

// An interface the objects do not implement; both the factory and QueryInterface are expected to
// refuse it.
constexpr IID kIDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class ClassFactoryTest : public ModuleTest {
 protected:
  // Registration must come first: CoGetClassObject finds the in-process server only through what
  // register_server wrote. A failed ASSERT stops the test before factory_ is used.
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_EQ(Module().register_server(), S_OK);
    ASSERT_EQ(CoGetClassObject(CLSID_Quobel, CLSCTX_INPROC_SERVER, nullptr, IidOf<IClassFactory>(),
                               reinterpret_cast<void**>(factory_.ReleaseAndGetAddressOf())),
              S_OK);
  }

  template <class I>
  ComPtr<I> Create() {
    ComPtr<I> object;
    EXPECT_EQ(factory_->CreateInstance(nullptr, IidOf<I>(), reinterpret_cast<void**>(object.ReleaseAndGetAddressOf())),
              S_OK);
    return object;
  }

  // Held for the whole test. It does not count against unloading, since can_unload_now answers
  // S_OK while it is held.
  ComPtr<IClassFactory> factory_;
};

// can_unload_now answers S_OK only when no object and no server lock remains. Each object counts
// on its own, so releasing the first still leaves S_FALSE.
TEST_F(ClassFactoryTest, TheModuleIsLockedWhileObjectsOrServerLocksLive) {
  EXPECT_EQ(Module().can_unload_now(), S_OK);
  ComPtr<IQuobel> first = Create<IQuobel>();
  ComPtr<IQuobel> second = Create<IQuobel>();
  EXPECT_EQ(Module().can_unload_now(), S_FALSE);
  first.Reset();
  EXPECT_EQ(Module().can_unload_now(), S_FALSE);
  second.Reset();
  EXPECT_EQ(Module().can_unload_now(), S_OK);

  EXPECT_EQ(factory_->LockServer(1), S_OK);
  EXPECT_EQ(Module().can_unload_now(), S_FALSE);
  EXPECT_EQ(factory_->LockServer(0), S_OK);
  EXPECT_EQ(Module().can_unload_now(), S_OK);
  // An unlock without a lock must not hide a live object from the count.
  EXPECT_EQ(factory_->LockServer(0), E_UNEXPECTED);
  // The refused unlock leaves the count where it was, so one new object is enough to make the
  // answer S_FALSE.
  ComPtr<IQuobel> alive = Create<IQuobel>();
  EXPECT_EQ(Module().can_unload_now(), S_FALSE);
}

TEST_F(ClassFactoryTest, ClassObjectsExistForTheModulesClassOnly) {
  // The out pointer starts non-null so the test can see the refused call write nullptr into it.
  void* object = reinterpret_cast<void*>(1);
  constexpr CLSID kOther = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  // A class the module does not serve gives CLASS_E_CLASSNOTAVAILABLE and clears the out pointer.
  EXPECT_EQ(Module().get_class_object(kOther, IidOf<IClassFactory>(), &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  // For the module's own class, the class object answers IClassFactory but not the object's
  // interface IQuobel.
  EXPECT_EQ(Module().get_class_object(CLSID_Quobel, IidOf<IQuobel>(), &object), E_NOINTERFACE);
  // A null out pointer is refused with E_POINTER.
  EXPECT_EQ(Module().get_class_object(CLSID_Quobel, IidOf<IClassFactory>(), nullptr), E_POINTER);
  // The object built for a refused interface must not stay counted, which the unload check after
  // this line confirms.
  EXPECT_EQ(factory_->CreateInstance(nullptr, kIDispatch, &object), E_NOINTERFACE);
  EXPECT_EQ(Module().can_unload_now(), S_OK);  // the refused object is gone again
}

TEST_F(ClassFactoryTest, AnObjectAnswersItsInterfacesAndNoOthers) {
  ComPtr<IUnknown> unknown = Create<IUnknown>();
  // Queries an interface and releases the extra reference at once, keeping the raw pointer only
  // for comparison; `unknown` keeps the object alive meanwhile.
  auto query = [&](const IID& iid) {
    void* p = nullptr;
    const HRESULT hr = unknown->QueryInterface(iid, &p);
    if (p) static_cast<IUnknown*>(p)->Release();
    return SUCCEEDED(hr) ? p : nullptr;
  };
  // Every interface the coclass is expected to expose must be answered.
  for (const IID* iid : {&IUnknown::kIid, &ISupportErrorInfo::kIid, &IProvideClassInfo::kIid,
                         &IProvideClassInfo2::kIid, &IQuobel::kIid, &IIviDriver::kIid, &IIviDriverOperation::kIid,
                         &IIviDriverIdentity::kIid, &IIviComponentIdentity::kIid, &IIviDriverUtility::kIid}) {
    EXPECT_NE(query(*iid), nullptr) << std::string(FormatGuid(*iid).begin(), FormatGuid(*iid).end());
  }
  // IIviDriver and IQuobel come back as the same pointer, as do the two identity interfaces.
  EXPECT_EQ(query(IIviDriver::kIid), query(IQuobel::kIid));
  EXPECT_EQ(query(IIviComponentIdentity::kIid), query(IIviDriverIdentity::kIid));
  // Neither the dispatch IID nor IClassFactory is answered by the object itself.
  EXPECT_EQ(query(kIDispatch), nullptr);
  EXPECT_EQ(query(IClassFactory::kIid), nullptr);
}

// The class description is read from the type information that GetClassInfo returns.
TEST_F(ClassFactoryTest, ClassInformationDescribesTheCoclass) {
  ComPtr<IProvideClassInfo2> info = Create<IProvideClassInfo2>();
  ComPtr<ITypeInfo> type;
  ASSERT_EQ(info->GetClassInfo(type.ReleaseAndGetAddressOf()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(type->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, CLSID_Quobel);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  // The coclass lists six implemented interfaces and carries the creatable flag.
  EXPECT_EQ(attr->cImplTypes, 6);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
  type->ReleaseTypeAttr(attr);
  CBstr name, help_file;
  // context starts at 99 so the test sees GetDocumentation overwrite it with 0.
  DWORD context = 99;
  ASSERT_EQ(type->GetDocumentation(MEMBERID_NIL, name.ReleaseAndGetAddressOf(), nullptr, &context,
                                   help_file.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_EQ(name.View(), L"Quobel");
  EXPECT_EQ(help_file.View(), L"Quobel.chm");
  EXPECT_EQ(context, 0u);
  // Member id 0 is not a member of the coclass, so documentation for it is refused.
  EXPECT_EQ(type->GetDocumentation(0, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

  // source starts as the class id so the test sees the failed call reset it to GUID_NULL; the
  // class offers no default source dispatch interface.
  GUID source = CLSID_Quobel;
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), E_FAIL);
  EXPECT_EQ(source, GUID_NULL);
  // Any kind other than the ones the object accepts is refused with E_INVALIDARG.
  EXPECT_EQ(info->GetGUID(2, &source), E_INVALIDARG);
}

// The errors of an object name the ProgID the registry holds at the time.
TEST_F(ClassFactoryTest, ErrorsNameTheRegisteredProgId) {
  // get_Cache on an object that was never initialised fails and leaves an error object on the
  // thread. GetErrorInfo takes that object out of the slot, so each call of error_source reads
  // only its own error.
  ComPtr<IIviDriverOperation> operation = Create<IIviDriverOperation>();
  auto error_source = [&] {
    VARIANT_BOOL cache = VARIANT_FALSE;
    EXPECT_TRUE(FAILED(operation->get_Cache(&cache)));  // not initialised
    ComPtr<IErrorInfo> error;
    EXPECT_EQ(GetErrorInfo(0, error.ReleaseAndGetAddressOf()), S_OK);
    CBstr source;
    if (error) error->GetSource(source.ReleaseAndGetAddressOf());
    return std::wstring(source.View());
  };
  EXPECT_EQ(error_source(), L"Quobel.Quobel.1");
  // While registered, the source is the version-dependent ProgID. Once unregistered, the registry
  // holds none and the source is empty.
  ASSERT_EQ(Module().unregister_server(), S_OK);
  EXPECT_EQ(error_source(), L"");
}

// An outer object that answers one interface of its own and hands every
// other one to the aggregated driver.
struct IOuterThing : IUnknown {
  // An IID used only by this test, so only the outer object can answer it.
  static constexpr IID kIid = {0x0DDBA11, 0x0001, 0x0002, {9, 9, 9, 9, 9, 9, 9, 9}};

 protected:
  // The protected destructor means the interface can only be released, never deleted through.
  ~IOuterThing() = default;
};

class COuter final : public IOuterThing {
 public:
  // IUnknown and IOuterThing are answered here, so the aggregate's identity is the outer object.
  // Any other IID goes to the inner object's own IUnknown, and the pointer it hands back counts
  // its references on this outer object.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IidOf<IUnknown>() || iid == IidOf<IOuterThing>()) {
      *object = static_cast<IOuterThing*>(this);
      AddRef();
      return S_OK;
    }
    return inner ? inner->QueryInterface(iid, object) : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }  // lives on the test's stack

  // Starts at 1 for the test's own hold; the test compares it to show which object each reference
  // lands on.
  std::atomic<ULONG> refs{1};
  // The inner object's own IUnknown, filled in by CreateInstance. It is the only reference to the
  // inner object and is released at the end of the test.
  IUnknown* inner = nullptr;
};

TEST_F(ClassFactoryTest, AggregationDelegatesToTheOuterObject) {
  COuter outer;
  // Under an outer object, a request for anything but IUnknown is refused with
  // CLASS_E_NOAGGREGATION, and the out pointer is cleared.
  void* refused = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory_->CreateInstance(&outer, IidOf<IQuobel>(), &refused), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);

  // Asking for IUnknown under aggregation gives the inner object's non-delegating IUnknown, stored
  // in outer.inner.
  ASSERT_EQ(factory_->CreateInstance(&outer, IidOf<IUnknown>(), reinterpret_cast<void**>(&outer.inner)), S_OK);
  EXPECT_EQ(outer.refs, 1u);  // the inner object holds no reference on the outer one
  // The inner object counts as a live object of the module.
  EXPECT_EQ(Module().can_unload_now(), S_FALSE);

  IQuobel* quobel = nullptr;
  // IQuobel comes from the inner object, yet its AddRef lands on the outer count.
  ASSERT_EQ(outer.QueryInterface(IidOf<IQuobel>(), reinterpret_cast<void**>(&quobel)), S_OK);
  EXPECT_EQ(outer.refs, 2u);  // counted on the outer object
  IOuterThing* thing = nullptr;
  // QueryInterface on an inner interface delegates to the outer object. It therefore reaches
  // IOuterThing, which only the outer object answers, and IUnknown gives the outer identity.
  ASSERT_EQ(quobel->QueryInterface(IidOf<IOuterThing>(), reinterpret_cast<void**>(&thing)), S_OK);
  EXPECT_EQ(thing, static_cast<IOuterThing*>(&outer));
  IUnknown* identity = nullptr;
  ASSERT_EQ(quobel->QueryInterface(IidOf<IUnknown>(), reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  // initialized starts as VARIANT_TRUE so the test sees the call write VARIANT_FALSE through the
  // aggregated interface.
  VARIANT_BOOL initialized = VARIANT_TRUE;
  EXPECT_EQ(quobel->get_Initialized(&initialized), S_OK);
  EXPECT_EQ(initialized, VARIANT_FALSE);
  // Each of the three releases returns its reference to the outer object, bringing the count back
  // to the test's 1.
  identity->Release();
  thing->Release();
  quobel->Release();
  EXPECT_EQ(outer.refs, 1u);

  IUnknown* inner_again = nullptr;
  // outer.inner is the non-delegating IUnknown, so asking it for IUnknown returns the inner
  // pointer itself, not the outer one.
  ASSERT_EQ(outer.inner->QueryInterface(IidOf<IUnknown>(), reinterpret_cast<void**>(&inner_again)), S_OK);
  EXPECT_EQ(inner_again, outer.inner);  // the inner identity stays the inner object's
  inner_again->Release();
  // Releasing the last inner reference returns 0 and lets the module unload again.
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(Module().can_unload_now(), S_OK);
}

}  // namespace
