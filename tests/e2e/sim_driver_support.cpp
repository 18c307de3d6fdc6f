#include "sim_driver_support.h"

void SimDriverTest::TearDown() {
  load_.Reset();
  SimLoadTest::TearDown();
}

void SimDriverTest::NewDriver() {
  load_.Reset();
  load_ = NewQuobel();
}

HRESULT SimDriverTest::Init(const std::wstring& resource, bool id_query, bool reset, const wchar_t* options) {
  if (!load_) NewDriver();
  CBstr name(resource), option_text(options);
  return load()->Initialize(name.Get(), ToVariantBool(id_query), ToVariantBool(reset), option_text.Get());
}

void SimDriverTest::Connect(const wchar_t* options) {
  if (!sim_.running()) StartSim();
  ASSERT_EQ(Init(TcpResource(), false, false, options), S_OK) << testing::PrintToString(TakeThreadError().description);
  Received();
}

std::wstring HexBytes(const std::string& bytes) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}
