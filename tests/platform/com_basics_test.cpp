/*
 * Checks the platform's basic COM pieces one at a time: BSTR allocation and lengths, the registry
 * text form of GUIDs, the narrow-to-wide text conversion, and the per-thread error slot that
 * SetErrorInfo and GetErrorInfo share.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/bstr.h"
#include "platform/error_info.h"
#include "platform/guid.h"
#include "platform/text_encoding.h"

TEST(Bstr, CarriesItsByteLengthAndEmbeddedNuls) {
  const wchar_t text[] = {L'a', L'\0', L'b'};
  // The view's length, not a NUL, gives the string its three characters, so the embedded NUL is
  // kept.
  CBstr b(std::wstring_view(text, 3));
  EXPECT_EQ(SysStringLen(b.Get()), 3u);
  // The byte length is the character count times sizeof(wchar_t), for example 12 with a 4-byte
  // wchar_t.
  EXPECT_EQ(SysStringByteLen(b.Get()), 3u * sizeof(wchar_t));
  EXPECT_EQ(b.View(), std::wstring_view(text, 3));
  EXPECT_EQ(b.Get()[3], L'\0');  // always NUL-terminated
}

TEST(Bstr, NullIsTheEmptyString) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_TRUE(BstrView(nullptr).empty());
  SysFreeString(nullptr);
}

TEST(Bstr, ByteLengthFormKeepsOddByteCounts) {
  // The byte-length form copies exactly 3 bytes, which is not a whole number of wide characters,
  // and reports 3 back.
  BSTR b = SysAllocStringByteLen("abc", 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringByteLen(b), 3u);
  EXPECT_EQ(std::memcmp(b, "abc", 3), 0);
  SysFreeString(b);
}

TEST(Guid, FormatsAndParsesTheRegistryForm) {
  const GUID g = {0x47ED5184, 0xA398, 0x11D4, {0xBA, 0x58, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74}};
  EXPECT_EQ(FormatGuid(g), L"{47ED5184-A398-11D4-BA58-000064657374}");
  GUID parsed{};
  // Lower-case hex parses to the same GUID, and the braces are optional.
  ASSERT_TRUE(ParseGuid(L"{47ed5184-a398-11d4-ba58-000064657374}", &parsed));
  EXPECT_EQ(parsed, g);
  ASSERT_TRUE(ParseGuid(L"47ED5184-A398-11D4-BA58-000064657374", &parsed));
  EXPECT_EQ(parsed, g);
}

TEST(Guid, RefusesMalformedText) {
  GUID g = GUID_NULL;
  // Each of these is refused: empty text, empty braces, one digit short, one digit over, a wrong
  // separator, a non-hex digit and a missing closing brace.
  for (const wchar_t* bad : {L"", L"{}", L"{47ED5184-A398-11D4-BA58-00006465737}", L"{47ED5184-A398-11D4-BA58-0000646573740}",
                             L"{47ED5184+A398-11D4-BA58-000064657374}", L"{47ED5184-A398-11D4-BA58-00006465737G}",
                             L"{47ED5184-A398-11D4-BA58-000064657374"}) {
    EXPECT_FALSE(ParseGuid(bad, &g)) << bad;
  }
  // The output is still GUID_NULL after every refusal.
  EXPECT_EQ(g, GUID_NULL);
}

TEST(TextEncoding, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // Each byte value from 0 to 255 maps to the wide character with the same code, for example 0xE9
  // to U+00E9, and back again. A character above 255 narrows to '?'.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  const std::wstring wide = NarrowToWide(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0xE9], L'\u00E9');
  EXPECT_EQ(WideToNarrow(wide), all);
  EXPECT_EQ(WideToNarrow(L"x\u20ACy"), "x?y");
}

namespace {

// Builds an error object with the given description, a fixed source and help context 3, and
// returns it as IErrorInfo.
ComPtr<IErrorInfo> MakeError(const wchar_t* description) {
  ComPtr<ICreateErrorInfo> create;
  EXPECT_EQ(CreateErrorInfo(create.ReleaseAndGetAddressOf()), S_OK);
  create->SetDescription(description);
  create->SetSource(L"Test.Source");
  create->SetHelpContext(3);
  ComPtr<IErrorInfo> info;
  EXPECT_EQ(create.As(&info), S_OK);
  return info;
}

}  // namespace

TEST(ErrorInfo, GetHandsTheObjectOverAndClearsTheSlot) {
  SetErrorInfo(0, MakeError(L"first").Get());
  ComPtr<IErrorInfo> got;
  ASSERT_EQ(GetErrorInfo(0, got.ReleaseAndGetAddressOf()), S_OK);
  CBstr description;
  got->GetDescription(&description);
  EXPECT_EQ(description.View(), L"first");
  DWORD context = 0;
  got->GetHelpContext(&context);
  EXPECT_EQ(context, 3u);

  ComPtr<IErrorInfo> again;
  // The first Get took the object out of the slot, so a second Get finds it empty and returns
  // S_FALSE with a null pointer.
  EXPECT_EQ(GetErrorInfo(0, again.ReleaseAndGetAddressOf()), S_FALSE);
  EXPECT_FALSE(again);
}

TEST(ErrorInfo, SetNullClearsAndEachThreadHasItsOwnSlot) {
  SetErrorInfo(0, MakeError(L"main").Get());
  // A new thread starts with an empty slot, and what it sets there never reaches the main thread.
  std::thread([] {
    ComPtr<IErrorInfo> none;
    EXPECT_EQ(GetErrorInfo(0, none.ReleaseAndGetAddressOf()), S_FALSE);
    SetErrorInfo(0, MakeError(L"worker").Get());  // released when the thread ends
  }).join();
  // Setting null clears the main thread's slot.
  SetErrorInfo(0, nullptr);
  ComPtr<IErrorInfo> none;
  EXPECT_EQ(GetErrorInfo(0, none.ReleaseAndGetAddressOf()), S_FALSE);
}
