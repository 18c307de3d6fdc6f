/*
 * Checks the type library against the rest of the driver. The error-code enumerators must equal
 * the HRESULTs of the message table entries. The library's member list must follow the order of
 * the interface's own methods in the method table, with member ids counted up from a fixed first
 * id. Help strings must read as the library holds them, including one cut to 255 characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/message_table.h"
#include "driver/method_table.h"
#include "quobel_enums.h"
#include "quobel_type_library.h"

TEST(TypeLibrary, ErrorCodesAreTheResultsOfMessages42To45) {
  const std::pair<LONG, QuobelErrorCodesEnum> rows[] = {{42, E_Quobel_IO_GENERAL},
                                                        {43, E_Quobel_IO_TIMEOUT},
                                                        {44, E_Quobel_MODEL_NOT_SUPPORTED},
                                                        {45, ERROR_INVALID_VALUE}};
  for (const auto& [id, code] : rows) {
    SCOPED_TRACE(id);
    // ASSERT ends the whole test on an id missing from the table, before the null entry would be
    // dereferenced.
    ASSERT_NE(FindMessage(id), nullptr);
    EXPECT_EQ(FindMessage(id)->hr, static_cast<HRESULT>(code));
  }
  EXPECT_EQ(static_cast<uint32_t>(E_Quobel_IO_GENERAL), 0x80044214u);
  EXPECT_EQ(static_cast<uint32_t>(ERROR_INVALID_VALUE), 0x80044001u);
}

// The members in the order of the interface's own methods, a property's get
// and put taken as one.
TEST(TypeLibrary, MemberIdsCountFromTheFirstInInterfaceOrder) {
  std::vector<std::wstring> interface_order;
  for (int i = 0; i < kMethodCount; ++i) {
    const CMethodDescriptor& method = Descriptor(static_cast<MethodId>(i));
    // Descriptors of other interfaces are skipped. Consecutive descriptors with the same member, a
    // property's get and put, collapse into one entry.
    if (method.InterfaceName() != L"IQuobel") continue;
    // The display name is the interface name and a dot, then the member; the prefix is cut off by
    // its length.
    const std::wstring member = method.DisplayName().substr(std::wstring(L"IQuobel.").size());
    if (interface_order.empty() || interface_order.back() != member) interface_order.push_back(member);
  }
  const std::vector<std::wstring> library_order = {
#define MEMBER_NAME(member, help) L## #member,
      QUOBEL_IQUOBEL_MEMBERS(MEMBER_NAME)
#undef MEMBER_NAME
  };
  EXPECT_EQ(library_order, interface_order);
  // Ids go up by one in interface order from 0x60020000. 0x60020009 is index 9, 0x6002000A is
  // index 10 and 0x60020016 is index 22.
  EXPECT_EQ(QuobelMemberId(QuobelMember::ConfigureMode), 0x60020000);
  EXPECT_EQ(QuobelMemberId(QuobelMember::QueryInputStateRegister), 0x60020009);
  EXPECT_EQ(QuobelMemberId(QuobelMember::InputEnabled), 0x6002000A);
  EXPECT_EQ(QuobelMemberId(QuobelMember::LevelB), 0x60020016);
}

TEST(TypeLibrary, HelpStrings) {
  const std::wstring configure_mode = QuobelMemberHelpString(QuobelMember::ConfigureMode);
  EXPECT_EQ(configure_mode.size(), 255u);  // cut by the library
  EXPECT_TRUE(configure_mode.starts_with(L"Sets the load operating mode. The input will automatically be disabled."));
  EXPECT_TRUE(configure_mode.ends_with(L"set to 400 Ohms. The "));
  EXPECT_EQ(std::wstring(QuobelMemberHelpString(QuobelMember::TransientDutyCycle)),
            L"Sets the transient duty cycle in %.");
  EXPECT_EQ(std::wstring(QuobelMemberHelpString(QuobelMember::OperatingMode)), L"");
  EXPECT_EQ(std::wstring(QuobelMemberHelpString(QuobelMember::OperatingRange)), L"");
  EXPECT_EQ(std::wstring(kIQuobelHelpString), L"IQuobel interface.");
  EXPECT_EQ(std::wstring(kQuobelLibHelpString), L"IVI Quobel 1.0 Type Library");
}
