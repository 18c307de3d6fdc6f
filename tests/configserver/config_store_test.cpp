// The store class: registration and creation, the two locations, loading a
// store file, and finding a driver session.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "config_store_support.h"
#include "store_shapes.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

namespace {

// The class key under ClassesRoot, built from the store class's GUID as text.
const std::wstring kClassKey = L"CLSID\\" + FormatGuid(CLSID_IviConfigStore);

std::wstring ClassesValue(const std::wstring& key, const wchar_t* name = L"") {
  std::wstring value;
  // A failed lookup yields "<missing>", which an equality check tells apart from a value that is
  // present but empty. The default name reads the key's default value.
  return SUCCEEDED(RegistryGetString(RegistryHive::ClassesRoot, key, name, &value)) ? value : L"<missing>";
}

TEST(ConfigServerRegistrationTest, RegistersTheStoreClassForCoCreateInstance) {
  ScopedRegistryRoot registry;
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  ComPtr<IIviConfigStore> store;
  auto create = [&] {
    return CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_INPROC_SERVER, IidOf<IIviConfigStore>(),
                            reinterpret_cast<void**>(store.ReleaseAndGetAddressOf()));
  };
  // Before registration the class is unknown to COM.
  EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);

  ASSERT_EQ(ConfigServer().register_server(), S_OK);
  // The registered server path is compared with the library's canonical absolute path. realpath
  // allocates its result when given null, so it is released with free. If realpath fails, the
  // empty string cannot match and the check fails.
  char* resolved = realpath(VQ_CONFIG_SERVER_FILE, nullptr);
  const std::wstring path = NarrowToWide(resolved ? resolved : "");
  free(resolved);
  EXPECT_EQ(ClassesValue(kClassKey + L"\\InprocServer32"), path);
  EXPECT_EQ(ClassesValue(kClassKey + L"\\InprocServer32", L"ThreadingModel"), L"Both");
  // Registration must write nothing to the per-user hive.
  EXPECT_EQ(registry.HiveText("user.reg"), "");

  ASSERT_EQ(create(), S_OK);
  // While the object is alive the server reports S_FALSE. The store and the IUnknown both hold
  // references to the object, so both are released before S_OK is expected.
  EXPECT_EQ(ConfigServer().can_unload_now(), S_FALSE);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(store.As(&unknown), S_OK);
  ComPtr<IIviDriverSession> not_a_store;
  // Querying for an interface the object does not implement fails, leaving only the store
  // interface and IUnknown.
  EXPECT_EQ(store.As(&not_a_store), E_NOINTERFACE);
  store.Reset();
  unknown.Reset();
  EXPECT_EQ(ConfigServer().can_unload_now(), S_OK);

  ASSERT_EQ(ConfigServer().unregister_server(), S_OK);
  // Unregistering removes the whole class key, and creation fails again just as it did before
  // registration.
  EXPECT_EQ(RegistryKeyExists(RegistryHive::ClassesRoot, kClassKey), S_FALSE);
  EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

TEST(ConfigServerRegistrationTest, RefusesAggregation) {
  ScopedRegistryRoot registry;
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  ASSERT_EQ(ConfigServer().register_server(), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_IviConfigStore, CLSCTX_INPROC_SERVER, nullptr, IidOf<IClassFactory>(),
                             reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
            S_OK);
  ComPtr<IUnknown> outer, object;
  // Creation without an outer object succeeds, so the refusal below is caused only by the outer
  // pointer.
  ASSERT_EQ(
      factory->CreateInstance(nullptr, IidOf<IUnknown>(), reinterpret_cast<void**>(outer.ReleaseAndGetAddressOf())),
      S_OK);
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IidOf<IUnknown>(),
                                    reinterpret_cast<void**>(object.ReleaseAndGetAddressOf())),
            CLASS_E_NOAGGREGATION);
  // On refusal the out pointer is left null.
  EXPECT_FALSE(object);
  CoUninitialize();
}

using ConfigStoreLocationTest = ConfigStoreTest;

TEST_F(ConfigStoreLocationTest, TheProcessLocationIsTheEnvironmentVariable) {
  // The process location is the environment variable that ScopedStoreFolder set. Once the variable
  // is unset, the location is an empty string rather than an error.
  EXPECT_EQ(TextOf(store_.Get(), &IIviConfigStore::get_ProcessDefaultLocation), NarrowToWide(files_.StorePath()));
  unsetenv(kIviConfigStoreVariable);
  EXPECT_EQ(TextOf(store_.Get(), &IIviConfigStore::get_ProcessDefaultLocation), L"");
}

TEST_F(ConfigStoreLocationTest, TheMasterLocationIsTheMachinesRegistryValue) {
  // The master location comes only from the LocalMachine value. The CurrentUser value set next is
  // ignored.
  EXPECT_EQ(TextOf(store_.Get(), &IIviConfigStore::get_MasterLocation), L"");
  const std::string master = files_.Write(kSampleStore, "master.xml");
  ASSERT_EQ(RegistrySetString(RegistryHive::CurrentUser, kIviConfigServerKey, kIviMasterStoreValue, L"/user/only"),
            S_OK);
  EXPECT_EQ(TextOf(store_.Get(), &IIviConfigStore::get_MasterLocation), L"");
  ASSERT_EQ(
      RegistrySetString(RegistryHive::LocalMachine, kIviConfigServerKey, kIviMasterStoreValue, NarrowToWide(master)),
      S_OK);
  EXPECT_EQ(TextOf(store_.Get(), &IIviConfigStore::get_MasterLocation), NarrowToWide(master));

  BSTR location = nullptr;
  ASSERT_EQ(store_->get_MasterLocation(&location), S_OK);
  // Loading from the master location brings in the sample store's session.
  EXPECT_EQ(store_->Deserialize(location), S_OK);
  SysFreeString(location);
  EXPECT_TRUE(Session(L"LoadSession"));
}

using DeserializeTest = ConfigStoreTest;

TEST_F(DeserializeTest, AFileThatIsNoStoreFailsAndKeepsWhatWasLoaded) {
  LoadOk(kSampleStore);
  struct Row {
    int line;
    std::string text;
    std::wstring why;
  };
  // The rows are an unclosed element, an empty file, an unterminated root, a wrong root and an
  // undeclared entity. Parse errors are matched only on the "line " prefix because their line
  // numbers and wording vary.
  const Row rows[] = {
      {__LINE__, "<IviConfigStore><SoftwareModule Name=\"x\"></IviConfigStore>", L"line 1: "},
      {__LINE__, "", L"line "},
      {__LINE__, "<IviConfigStore>", L"line "},
      {__LINE__, "<Other/>", L"its root element is not IviConfigStore"},
      {__LINE__, "<IviConfigStore Name=\"&undeclared;\"/>", L"line 1: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // Each failure names the file and its reason, reports IIviConfigStore as the error's
    // interface, and leaves the store loaded earlier in place.
    EXPECT_EQ(Load(row.text), E_IVICONFIG_LOAD_FAILED);
    IID iid = GUID_NULL;
    const std::wstring description = TakeErrorDescription(&iid);
    EXPECT_NE(description.find(NarrowToWide(files_.StorePath())), std::wstring::npos) << description;
    EXPECT_NE(description.find(row.why), std::wstring::npos) << description;
    EXPECT_EQ(iid, IidOf<IIviConfigStore>());
    EXPECT_TRUE(Session(L"LoadSession"));
  }
}

TEST_F(DeserializeTest, AMissingFileOrNoLocationFails) {
  const CBstr missing(NarrowToWide(files_.Folder() + "/none.xml"));
  EXPECT_EQ(store_->Deserialize(missing.Get()), E_IVICONFIG_LOAD_FAILED);
  // A missing file is reported with the system's error text.
  EXPECT_NE(TakeErrorDescription().find(L"No such file"), std::wstring::npos);
  // A null location is refused with its own message.
  EXPECT_EQ(store_->Deserialize(nullptr), E_IVICONFIG_LOAD_FAILED);
  EXPECT_EQ(TakeErrorDescription(), L"No configuration store location is set.");
  const std::string pipe = files_.Folder() + "/pipe.xml";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // A directory and a FIFO are both refused as not files. Under POSIX, opening a FIFO for reading
  // blocks when it has no writer.
  for (const std::string& not_a_file : {files_.Folder(), pipe}) {
    const CBstr location(NarrowToWide(not_a_file));
    EXPECT_EQ(store_->Deserialize(location.Get()), E_IVICONFIG_LOAD_FAILED) << not_a_file;
    EXPECT_NE(TakeErrorDescription().find(L"it is not a file."), std::wstring::npos);
  }
}

// A store of exactly size bytes: one session "Big", then comments and blanks.
std::string PaddedStore(size_t size) {
  // Worked sizes: the header is 44 bytes, each comment is 4 + 4088 + 3 + 1 = 4096 bytes, and the
  // tail is 17 bytes. For size 100 no comment fits, so 100 - 44 - 17 = 39 spaces are appended,
  // giving exactly 100 bytes. The size must be at least 61.
  std::string text = "<IviConfigStore><DriverSession Name=\"Big\"/>\n";
  const std::string tail = "</IviConfigStore>";
  const std::string comment = "<!--" + std::string(4088, 'x') + "-->\n";
  while (text.size() + comment.size() + tail.size() <= size) text += comment;
  text.append(size - text.size() - tail.size(), ' ');
  return text + tail;
}

// A file's size is checked before anything of it is read: a sparse file
// costs nothing to make and would cost its whole size to read.
TEST_F(DeserializeTest, AFileAboveTheSizeBoundIsRefusedUnread) {
  LoadOk(kSampleStore);
  constexpr off_t kBound = kIviMaxStoreFileBytes;
  const std::wstring too_large = L"it is larger than " + std::to_wstring(kBound) + L" bytes.";
  struct Row {
    int line;
    bool sparse;  // else a well-formed store of that size
    off_t size;
    HRESULT hr;
    std::wstring why;
  };
  // The rows are a sparse file one byte over the bound, a sparse file of one tebibyte, a real
  // store one byte over the bound, a sparse file exactly at the bound, and a well-formed store
  // exactly at the bound. The sparse file at the bound is read and fails because its bytes are all
  // zeros.
  const Row rows[] = {
      {__LINE__, true, kBound + 1, E_IVICONFIG_LOAD_FAILED, too_large},
      {__LINE__, true, off_t{1} << 40, E_IVICONFIG_LOAD_FAILED, too_large},
      {__LINE__, false, kBound + 1, E_IVICONFIG_LOAD_FAILED, too_large},
      {__LINE__, true, kBound, E_IVICONFIG_LOAD_FAILED, L"line 1: "},  // read, and refused for its bytes
      {__LINE__, false, kBound, S_OK, L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const std::string path = files_.Folder() + "/sized.xml";
    if (row.sparse) {
      // ftruncate extends the new empty file to the row's size without writing any data, and the
      // gap reads back as zero bytes.
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(ftruncate(fd, row.size), 0);
      close(fd);
    } else {
      files_.Write(PaddedStore(static_cast<size_t>(row.size)), "sized.xml");
    }
    const CBstr location(NarrowToWide(path));
    EXPECT_EQ(store_->Deserialize(location.Get()), row.hr);
    if (SUCCEEDED(row.hr)) {
      EXPECT_TRUE(Session(L"Big"));
      continue;
    }
    const std::wstring description = TakeErrorDescription();
    // rfind from position 0 matches only at the start, so the description must begin with this
    // prefix.
    EXPECT_EQ(description.rfind(L"The configuration store \"" + NarrowToWide(path) + L"\" cannot be loaded: ", 0), 0u)
        << description;
    EXPECT_NE(description.find(row.why), std::wstring::npos) << description;
    EXPECT_TRUE(Session(L"LoadSession"));
  }
}

// The text in UTF-16 (little-endian, with its byte order mark); text is ASCII.
std::string Utf16(const std::string& text) {
  // Each ASCII byte becomes one little-endian code unit, so "<" becomes "<" followed by a zero
  // byte.
  std::string wide = "\xFF\xFE";
  for (const char c : text) wide += std::string{c, '\0'};
  return wide;
}

// The parser's cost grows with the square of one element's attributes, and
// with the namespace declarations in force at each name, so the bounds on
// elements, attributes and namespace declarations are checked before it runs;
// a store at each bound loads. The counts hold in every accepted encoding, and
// an encoding in which markup could hide from them is refused.
TEST_F(DeserializeTest, AStorePastAShapeBoundIsRefusedUnparsed) {
  constexpr size_t kElements = kIviMaxStoreElements, kAttributes = kIviMaxStoreElementAttributes;
  constexpr size_t kDeclarations = kIviMaxStoreNamespaceDeclarations;
  const std::wstring too_many_elements = L"it has more than " + std::to_wstring(kElements) + L" elements.";
  const std::wstring too_many_attributes =
      L"the element on line 1 has more than " + std::to_wstring(kAttributes) + L" attributes.";
  const std::wstring too_many_declarations =
      L"it has more than " + std::to_wstring(kDeclarations) + L" namespace declarations (the element on line 1 ";
  // The most declarations, and values that name them.
  std::string named = StoreOfNamespaces(2, kDeclarations / 2, 2, 2);
  // The value of the first empty a:a attribute, six characters long, is replaced with text holding
  // "xmlns" and "xmlns:b". This checks that such text inside a value is not counted as a
  // declaration.
  named.replace(named.find("a:a=\"\""), 6, "a:a=\"xmlns xmlns:b\"");
  const std::wstring other_encoding = L"is not accepted (UTF-8, US-ASCII, ISO-8859-n, windows-125n or UTF-16 are).";
  // The most attributes, two of whose values hold '=', '>' and the other quote.
  std::string quoted = StoreOfElements(2, kAttributes - 1);
  // The first empty a attribute, four characters long, gets a value of '=' characters, a single
  // quote and '>'. A second attribute Z is added, single-quoted, holding '=', a double quote and
  // '>'. This checks that the attribute counter does not take these characters inside quotes for
  // markup.
  quoted.replace(quoted.find("a=\"\""), 4, "a=\"" + std::string(40, '=') + "'>\" Z='" + std::string(40, '=') + "\">'");
  struct Row {
    int line;
    std::string text;
    HRESULT hr;
    std::wstring why;
  };
  // Each bound is tried at its limit and one past it. The UTF-16 rows show that the counts are
  // made on decoded text. The last rows refuse an encoding that is declared or detected but not
  // accepted. A row whose bytes name no encoding gets a message without a quoted name.
  const Row rows[] = {
      {__LINE__, StoreOfElements(kElements, 0), S_OK, L""},
      {__LINE__, StoreOfElements(kElements + 1, 0), E_IVICONFIG_LOAD_FAILED, too_many_elements},
      {__LINE__, StoreOfElements(2, kAttributes), S_OK, L""},
      {__LINE__, StoreOfElements(2, kAttributes + 1), E_IVICONFIG_LOAD_FAILED, too_many_attributes},
      // Minutes of the parser's time, were it run.
      {__LINE__, StoreOfElements(2, 80000), E_IVICONFIG_LOAD_FAILED, too_many_attributes},
      {__LINE__, StoreOfNamespaces(2, kDeclarations / 2, 2, 2), S_OK, L""},
      {__LINE__, named, S_OK, L""},  // "xmlns" inside values counts for nothing
      {__LINE__, StoreOfNamespaces(kDeclarations + 1, 1, 2, 2), E_IVICONFIG_LOAD_FAILED, too_many_declarations},
      // Seconds of the parser's time, were it run.
      {__LINE__, StoreOfNamespaces(255, kAttributes, 15000, kAttributes), E_IVICONFIG_LOAD_FAILED,
       too_many_declarations},
      {__LINE__, quoted, S_OK, L""},  // '=' and '>' inside values count for nothing
      {__LINE__, Utf16(StoreOfElements(2, kAttributes)), S_OK, L""},
      {__LINE__, Utf16(StoreOfElements(2, kAttributes + 1)), E_IVICONFIG_LOAD_FAILED, too_many_attributes},
      {__LINE__, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><IviConfigStore/>", S_OK, L""},
      {__LINE__, "<?xml version=\"1.0\" encoding = 'utf-7'?><IviConfigStore/>", E_IVICONFIG_LOAD_FAILED,
       L"its encoding \"utf-7\" " + other_encoding},
      // Only the XML declaration declares an encoding, not a comment before the root.
      {__LINE__, "<!-- written with encoding = 'EBCDIC-US' -->\n<IviConfigStore/>", S_OK, L""},
      {__LINE__, Utf16("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><IviConfigStore/>"), E_IVICONFIG_LOAD_FAILED,
       L"its encoding \"ISO-8859-1\" " + other_encoding},
      {__LINE__, std::string("\x3C\0\0\0", 4) + "IviConfigStore", E_IVICONFIG_LOAD_FAILED,
       L"its encoding " + other_encoding},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // The sample is reloaded before every row, because a successful row replaces it and a refused
    // row is checked to leave LoadSession in place.
    LoadOk(kSampleStore);
    const HRESULT hr = Load(row.text);
    const std::wstring description = TakeErrorDescription();
    EXPECT_EQ(hr, row.hr) << description;
    if (SUCCEEDED(row.hr)) continue;
    EXPECT_NE(description.find(L"cannot be loaded: " + row.why), std::wstring::npos) << description;
    EXPECT_TRUE(Session(L"LoadSession"));
  }
}

TEST_F(DeserializeTest, LoadingAgainReplacesTheStoreButNotItemsAlreadyRead) {
  LoadOk(kSampleStore);
  ComPtr<IIviDriverSession> before = Session(L"LoadSession");
  LoadOk("<IviConfigStore><DriverSession Name=\"Other\" DriverSetup=\"Model=X\"/></IviConfigStore>");
  EXPECT_TRUE(Session(L"Other"));
  ComPtr<IIviDriverSession> gone;
  const CBstr name(L"LoadSession");
  EXPECT_EQ(store_->GetDriverSession(name.Get(), gone.ReleaseAndGetAddressOf()), E_IVICONFIG_NOT_FOUND);
  // Releasing the store shows that a session object read earlier keeps its own data, including its
  // hardware asset.
  store_.Reset();
  ComPtr<IIviHardwareAsset> asset;
  ASSERT_EQ(before->get_HardwareAsset(asset.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(TextOf(asset.Get(), &IIviHardwareAsset::get_IOResourceDescriptor), L"TCPIP0::127.0.0.1::5025::SOCKET");
}

// A listener on a loopback port that the store file names: anything that
// reaches it was fetched.
class LoopbackListener {
 public:
  // The address is zeroed, so binding asks for port 0 and the system picks a free loopback port,
  // which getsockname then reads back. A failure is recorded, not thrown, and port_ may then be 0.
  LoopbackListener() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no loopback listener";
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() { close(fd_); }
  std::string Url(const char* file) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + file; }
  // A zero timeout makes poll return at once. A listening socket becomes readable when a
  // connection is waiting, and none is ever accepted, so any attempt to connect stays visible.
  bool WasReached() const {
    pollfd waiting{fd_, POLLIN, 0};
    return poll(&waiting, 1, 0) > 0;
  }

 private:
  int fd_;
  int port_ = 0;
};

TEST_F(DeserializeTest, ADocumentTypeIsRefusedAndNothingItNamesIsFetchedOrExpanded) {
  const LoopbackListener listener;
  const std::string secret = files_.Write("Secret", "secret.txt");
  struct Row {
    int line;
    std::string doctype;
  };
  // The rows cover an internal entity, an external entity naming a local file, an external entity
  // at the listener, a parameter entity at the listener, an external DTD subset at the listener,
  // and nested entity expansion.
  const Row rows[] = {
      {__LINE__, "<!DOCTYPE IviConfigStore [<!ENTITY model \"QuobelX\">]>"},
      {__LINE__, "<!DOCTYPE IviConfigStore [<!ENTITY model SYSTEM \"" + secret + "\">]>"},
      {__LINE__, "<!DOCTYPE IviConfigStore [<!ENTITY model SYSTEM \"" + listener.Url("entity") + "\">]>"},
      {__LINE__, "<!DOCTYPE IviConfigStore [<!ENTITY % remote SYSTEM \"" + listener.Url("pe") + "\"> %remote;]>"},
      {__LINE__, "<!DOCTYPE IviConfigStore SYSTEM \"" + listener.Url("store.dtd") + "\">"},
      {__LINE__, "<!DOCTYPE IviConfigStore [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // The body uses &model; in DriverSetup, so an expanded entity would have created session S.
    // Every row must instead fail on the document type, leaving S absent.
    const std::string text = "<?xml version=\"1.0\"?>\n" + row.doctype +
                             "\n<IviConfigStore><DriverSession Name=\"S\" DriverSetup=\"&model;\"/></IviConfigStore>";
    EXPECT_EQ(Load(text), E_IVICONFIG_LOAD_FAILED);
    EXPECT_NE(TakeErrorDescription().find(L"document type declaration is not accepted"), std::wstring::npos);
    ComPtr<IIviDriverSession> session;
    const CBstr name(L"S");
    EXPECT_EQ(store_->GetDriverSession(name.Get(), session.ReleaseAndGetAddressOf()), E_IVICONFIG_NOT_FOUND);
  }
  // Checked once after all rows: no row made a connection attempt to the listener.
  EXPECT_FALSE(listener.WasReached());
}

TEST_F(DeserializeTest, TextIsReadAsUtf8AndCharacterReferencesAsWritten) {
  // The name holds a two-byte, a three-byte and a four-byte UTF-8 sequence, which must decode to
  // the code points used in the lookup below. The character references decode to "&", "<" and λ,
  // as the DriverSetup check shows.
  LoadOk(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><IviConfigStore>"
      "<DriverSession Name=\"Last\xC3\xA4\xE8\xB4\x9F\xF0\x9F\x94\x8C\" DriverSetup=\"a&amp;b&#x3C;&#955;\"/>"
      "</IviConfigStore>");
  ComPtr<IIviDriverSession> session = Session(L"Last\u00E4\u8D1F\U0001F50C");
  ASSERT_TRUE(session);
  EXPECT_EQ(TextOf(session.Get(), &IIviDriverSession::get_DriverSetup), L"a&b<\u03BB");
}

using GetDriverSessionTest = ConfigStoreTest;

TEST_F(GetDriverSessionTest, FindsASessionByItsNameOrByALogicalName) {
  LoadOk(kSampleStore);
  // The session's own name and the logical name MyLoad both lead to the same session, whose Name
  // is LoadSession.
  for (const wchar_t* name : {L"LoadSession", L"MyLoad"}) {
    SCOPED_TRACE(testing::Message() << name);
    ComPtr<IIviDriverSession> session = Session(name);
    ASSERT_TRUE(session);
    EXPECT_EQ(TextOf(session.Get(), &IIviDriverSession::get_Name), L"LoadSession");
  }
}

TEST_F(GetDriverSessionTest, ASessionsOwnNameComesBeforeALogicalName) {
  // "A" is both a logical name pointing at B and a session name. The DriverSetup value "own" shows
  // that the session named A is the one returned.
  LoadOk(
      "<IviConfigStore><LogicalName Name=\"A\" Session=\"B\"/>"
      "<DriverSession Name=\"B\"/><DriverSession Name=\"A\" DriverSetup=\"own\"/></IviConfigStore>");
  EXPECT_EQ(TextOf(Session(L"A").Get(), &IIviDriverSession::get_DriverSetup), L"own");
}

TEST_F(GetDriverSessionTest, AMissingSessionIsAFailureWithItsOwnResult) {
  struct Row {
    int line;
    std::string extra;
    const wchar_t* name;
    HRESULT hr;
    std::wstring description;
  };
  // The rows are an unknown name, a name differing only in case (the lookup is case-sensitive), a
  // logical name pointing at a missing session, and a logical name with no Session value. Each has
  // its own HRESULT and exact message.
  const Row rows[] = {
      {__LINE__, "", L"Nobody", E_IVICONFIG_NOT_FOUND,
       L"No DriverSession or LogicalName named \"Nobody\" is in the configuration store."},
      {__LINE__, "", L"loadsession", E_IVICONFIG_NOT_FOUND,
       L"No DriverSession or LogicalName named \"loadsession\" is in the configuration store."},
      {__LINE__, "<LogicalName Name=\"Dangling\" Session=\"Gone\"/>", L"Dangling", E_IVICONFIG_BAD_REFERENCE,
       L"LogicalName \"Dangling\" refers to DriverSession \"Gone\", which is not in the configuration store."},
      {__LINE__, "<LogicalName Name=\"Empty\"/>", L"Empty", E_IVICONFIG_MISSING_VALUE,
       L"LogicalName \"Empty\" has no Session value in the configuration store."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    LoadOk("<IviConfigStore><DriverSession Name=\"LoadSession\"/>" + row.extra + "</IviConfigStore>");
    ComPtr<IIviDriverSession> session;
    const CBstr name(row.name);
    EXPECT_EQ(store_->GetDriverSession(name.Get(), session.ReleaseAndGetAddressOf()), row.hr);
    // On each failure the out pointer is left null.
    EXPECT_FALSE(session);
    IID iid = GUID_NULL;
    EXPECT_EQ(TakeErrorDescription(&iid), row.description);
    EXPECT_EQ(iid, IidOf<IIviConfigStore>());
  }
}

TEST_F(GetDriverSessionTest, AnEmptyStoreHoldsNothing) {
  ComPtr<IIviDriverSession> session;
  // With nothing loaded, a null name is reported as not found, and the software module collection
  // exists but is empty.
  EXPECT_EQ(store_->GetDriverSession(nullptr, session.ReleaseAndGetAddressOf()), E_IVICONFIG_NOT_FOUND);
  ComPtr<IIviSoftwareModuleCollection> modules;
  ASSERT_EQ(store_->get_SoftwareModules(modules.ReleaseAndGetAddressOf()), S_OK);
  LONG count = -1;
  EXPECT_EQ(modules->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  // A null out pointer is refused with E_POINTER.
  EXPECT_EQ(store_->GetDriverSession(nullptr, nullptr), E_POINTER);
}

}  // namespace
