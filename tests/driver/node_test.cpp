/*
 * Unit tests for node path parsing, method descriptor display names, the pending command and text
 * stacks, a childless driver node tree and name mapping, each run on a fresh Quobel from NewQuobel
 * or on a local object.
 */
#include <gtest/gtest.h>

#include "driver/method_table.h"
#include "driver/node.h"
#include "quobel_interfaces.h"
#include "quobel_test_support.h"

// The key is the last two dot-separated parts, and any earlier parts become components. A path of
// fewer than two parts yields an empty key, and empty parts from doubled or trailing dots are
// dropped.
TEST(NodePath, SplitsIntoKeyAndComponents) {
  struct Row {
    const wchar_t* path;
    const wchar_t* key;
    std::vector<std::wstring> components;
  };
  const Row rows[] = {
      {L"LevelA", L"", {}},
      {L"", L"", {}},
      {L"IQuobel.LevelA", L"IQuobel.LevelA", {}},
      {L"Driver.IQuobel.LevelA", L"IQuobel.LevelA", {L"Driver"}},
      {L"A[0].B[2].IQuobel.LevelA", L"IQuobel.LevelA", {L"A[0]", L"B[2]"}},
      {L"..IQuobel..LevelA.", L"IQuobel.LevelA", {}},
  };
  for (const Row& r : rows) {
    const CNodePath p = CNode::SplitNodePath(r.path);
    EXPECT_EQ(p.key, r.key) << r.path;
    EXPECT_EQ(p.components, r.components) << r.path;
  }
}

// The index is the number after '['. Leading spaces are skipped and anything after the digits is
// ignored. Non-digits read as 0, and values past 32 bits clamp to 2147483647. With no name before
// '[' or no '[' at all, the result is -1 and the name is empty.
TEST(NodePath, ParsesComponentNameAndIndex) {
  struct Row {
    const wchar_t* component;
    const wchar_t* name;
    LONG index;
  };
  const Row rows[] = {
      {L"  Ch[3]  ", L"Ch", 3}, {L"Ch", L"", -1},      {L"[3]", L"", -1},        {L"Ch[ 12]]", L"Ch", 12},
      {L"Ch[x]", L"Ch", 0},     {L"Ch[-2]", L"Ch", -2}, {L"Ch[99999999999]", L"Ch", 2147483647},
  };
  for (const Row& r : rows) {
    // The name starts with text so the rows show it is overwritten even where -1 is returned.
    std::wstring name = L"unset";
    EXPECT_EQ(CNode::ParsePathComponent(r.component, &name), r.index) << r.component;
    EXPECT_EQ(name, r.name) << r.component;
  }
}

TEST(MethodDescriptor, DisplayNamesDropOnlyALeadingAccessorPrefix) {
  EXPECT_EQ(Descriptor(MethodId::IQuobel_get_OperatingMode).DisplayName(), L"IQuobel.OperatingMode");
  EXPECT_EQ(Descriptor(MethodId::IQuobel_put_OperatingMode).DisplayName(), L"IQuobel.OperatingMode");
  EXPECT_EQ(Descriptor(MethodId::IIviDriver_Initialize).DisplayName(), L"IIviDriver.Initialize");
  EXPECT_EQ(Descriptor(MethodId::IQuobel_put_LevelA).MethodName(), L"put_LevelA");
  EXPECT_EQ(Descriptor(MethodId::IIviComponentIdentity_get_Vendor).InterfaceId(), IIviComponentIdentity::kIid);
  EXPECT_EQ(Descriptor(MethodId::IIviDriver_Close).InterfaceName(), L"IIviDriver");
  // Only an exact lower-case get_ or put_ at the start is dropped, so Xget_Y and Get_Y keep their
  // full names.
  EXPECT_EQ(CMethodDescriptor(GUID_NULL, L"I", L"Xget_Y").DisplayName(), L"I.Xget_Y");
  EXPECT_EQ(CMethodDescriptor(GUID_NULL, L"I", L"Get_Y").DisplayName(), L"I.Get_Y");
}

TEST(PendingStacks, TopIsTheNewestAndEmptyReadsAsEmptyText) {
  ComPtr<Quobel> q = NewQuobel();
  EXPECT_EQ(q->TopCommand(), L"");
  q->PushCommand(L"MODE C");
  q->PushCommand(L"MODE?");
  EXPECT_EQ(q->TopCommand(), L"MODE?");
  EXPECT_EQ(q->PopCommand(), L"MODE?");
  EXPECT_EQ(q->PopCommand(), L"MODE C");
  // Each stack throws HResultError when popped or read while empty, unlike TopCommand, which
  // returns empty text.
  EXPECT_THROW(q->PopCommand(), HResultError);
  EXPECT_THROW(q->PopReplyFormat(), HResultError);
  EXPECT_THROW(q->GetCallContext(), HResultError);
}

// A slot keeps its storage once popped: the next text in it must be only
// its own, and a drop forgets exactly what came after its mark.
TEST(PendingStacks, ASlotReusedHoldsOnlyItsNewText) {
  CPendingTexts texts;
  texts.Push(std::wstring(5000, L'x'));
  texts.Push(L"MEASURE:VOLTAGE:DC? (@1,2,3)");
  texts.DropTo(0);
  EXPECT_EQ(texts.Top(), L"");
  texts.Push(L"V?");
  EXPECT_EQ(texts.Top(), L"V?");
  // Push with no argument opens a slot and returns it empty, even though that slot earlier held
  // the longer MEASURE text.
  EXPECT_EQ(texts.Push(), L"");
  EXPECT_EQ(texts.Depth(), 2u);
  texts.Push().append(L"AB");
  EXPECT_EQ(texts.Top(), L"AB");
  texts.DropTo(1);
  EXPECT_EQ(texts.Top(), L"V?");
  EXPECT_EQ(texts.Pop(), L"V?");
  EXPECT_THROW(texts.Pop(), HResultError);
}

TEST(NodeTree, DriverWithoutChildClassesBuildsNoChildren) {
  ComPtr<Quobel> q = NewQuobel();
  EXPECT_EQ(q->InitializeNode(q.Get(), nullptr), S_OK);
  EXPECT_TRUE(q->IsDriver());
  EXPECT_TRUE(q->ChildNodes().empty());
  EXPECT_EQ(q->DestroyChildNodes(), S_OK);
  // IsDriver is true here, while GetDriver and GetParent both return null.
  EXPECT_EQ(q->GetDriver(), nullptr);
  EXPECT_EQ(q->GetParent(), nullptr);
}

// With no names configured, each mapping returns its input unchanged.
TEST(RepeatedCapabilityNames, QualifyAndPhysicalNames) {
  ComPtr<Quobel> q = NewQuobel();
  EXPECT_EQ(q->QualifyName(L"M", L"x"), L"x");
  EXPECT_EQ(q->GetPhysicalName(L"Anything"), L"Anything");
  EXPECT_EQ(q->GetVirtualName(L"phys"), L"phys");
}
