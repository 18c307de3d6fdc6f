/*
 * Tests check the SAFEARRAY and VARIANT functions from platform/variant.h against expected
 * results: bounds, dimension count, element size and type of vectors, the memory layout of a
 * two-dimensional array, locking, redimensioning an array of strings, deep copy, and
 * VariantChangeType conversions driven by row tables. Most tests hold their objects in CSafeArray,
 * CBstr and CVariant. The lock test keeps a raw SAFEARRAY pointer so that it can call
 * SafeArrayDestroy itself and check what it returns.
 */
#include <gtest/gtest.h>

#include "platform/variant.h"

TEST(SafeArray, VectorBoundsElementSizeAndType) {
  // Lower bound 0 with 4 elements puts the upper bound at 0 + 4 - 1 = 3, and each VT_R8 element
  // takes 8 bytes.
  CSafeArray sa(SafeArrayCreateVector(VT_R8, 0, 4));
  ASSERT_NE(sa.Get(), nullptr);
  LONG lower = -1, upper = -1;
  EXPECT_EQ(SafeArrayGetLBound(sa.Get(), 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(sa.Get(), 1, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 3);
  EXPECT_EQ(SafeArrayGetDim(sa.Get()), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(sa.Get()), 8u);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(sa.Get(), &vt), S_OK);
  EXPECT_EQ(vt, VT_R8);
  // Dimensions are numbered from 1, so a vector has neither a dimension 2 nor a dimension 0, and
  // both calls give DISP_E_BADINDEX.
  EXPECT_EQ(SafeArrayGetUBound(sa.Get(), 2, &upper), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(sa.Get(), 0, &upper), DISP_E_BADINDEX);
}

TEST(SafeArray, EmptyVectorHasUpperBoundBelowLowerBound) {
  // With zero elements the upper bound is the lower bound minus one: 0 + 0 - 1 = -1.
  CSafeArray sa(SafeArrayCreateVector(VT_UI1, 0, 0));
  ASSERT_NE(sa.Get(), nullptr);
  LONG upper = 0;
  EXPECT_EQ(SafeArrayGetUBound(sa.Get(), 1, &upper), S_OK);
  EXPECT_EQ(upper, -1);
}

TEST(SafeArray, MultiDimensionalIndexingIsFirstIndexFastest) {
  // Each SAFEARRAYBOUND is {element count, lower bound}, so dimension one spans indexes 1..2 and
  // dimension two spans 10..12.
  const SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 10}};
  CSafeArray sa(SafeArrayCreate(VT_I4, 2, bounds));
  ASSERT_NE(sa.Get(), nullptr);
  const LONG at[2] = {2, 11};
  const LONG value = 42;
  EXPECT_EQ(SafeArrayPutElement(sa.Get(), at, &value), S_OK);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(sa.Get(), &data), S_OK);
  // Index (2, 11) lands at offset (2 - 1) + (11 - 10) * 2 = 3, because the first index varies
  // fastest over a row of 2 elements.
  EXPECT_EQ(static_cast<LONG*>(data)[1 + 1 * 2], 42);
  EXPECT_EQ(SafeArrayUnaccessData(sa.Get()), S_OK);
  // Index 3 is past the upper bound 2 of dimension one.
  const LONG outside[2] = {3, 11};
  EXPECT_EQ(SafeArrayPutElement(sa.Get(), outside, &value), DISP_E_BADINDEX);
}

TEST(SafeArray, LockedArrayRefusesDestroyAndRedim) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_I2, 0, 2);
  // While the lock count is above zero, destroy and redim are refused.
  ASSERT_EQ(SafeArrayLock(sa), S_OK);
  EXPECT_EQ(SafeArrayDestroy(sa), DISP_E_ARRAYISLOCKED);
  const SAFEARRAYBOUND bigger{5, 0};
  EXPECT_EQ(SafeArrayRedim(sa, &bigger), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnlock(sa), S_OK);
  // The count is already back at zero, so a second unlock gives E_UNEXPECTED.
  EXPECT_EQ(SafeArrayUnlock(sa), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
}

TEST(SafeArray, RedimKeepsElementsAndFreesDroppedStrings) {
  CSafeArray sa(SafeArrayCreateVector(VT_BSTR, 0, 3));
  for (LONG i = 0; i < 3; ++i) {
    // Each element gets a one-character string: "a", "b", then "c".
    CBstr text(std::wstring(1, static_cast<wchar_t>(L'a' + i)));
    ASSERT_EQ(SafeArrayPutElement(sa.Get(), &i, text.Get()), S_OK);
  }
  const SAFEARRAYBOUND smaller{2, 0};
  ASSERT_EQ(SafeArrayRedim(sa.Get(), &smaller), S_OK);  // leak check covers the third string
  const SAFEARRAYBOUND larger{4, 0};
  // Growing back to 4 leaves slot 1 holding "b" and gives the new slot 3 a null string.
  ASSERT_EQ(SafeArrayRedim(sa.Get(), &larger), S_OK);
  CBstr got;
  LONG i = 1;
  ASSERT_EQ(SafeArrayGetElement(sa.Get(), &i, &got), S_OK);
  EXPECT_EQ(got.View(), L"b");
  i = 3;
  ASSERT_EQ(SafeArrayGetElement(sa.Get(), &i, &got), S_OK);
  EXPECT_EQ(got.Get(), nullptr);
}

TEST(Variant, CopyIsDeepAndClearFrees) {
  CVariant a;
  a.vt = VT_BSTR;
  a.bstrVal = SysAllocString(L"text");
  CVariant b;
  // The copy allocates its own string, so the two pointers differ and clearing a leaves b's text
  // intact.
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_NE(a.bstrVal, b.bstrVal);
  EXPECT_EQ(BstrView(b.bstrVal), L"text");
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
}

TEST(Variant, ChangeTypeTable) {
  struct Row {
    int line;
    VARTYPE from;
    const wchar_t* text;
    double number;
    VARTYPE to;
    HRESULT hr;
    double want;
  };
  // Strings are trimmed, and "True" and "false" give -1 and 0. Doubles round half to even (2.5 to
  // 2, 3.5 to 4). 3e10 is outside the LONG range, and any nonzero double becomes true.
  const Row rows[] = {
      {__LINE__, VT_BSTR, L"12.5", 0, VT_R8, S_OK, 12.5},
      {__LINE__, VT_BSTR, L" 7 ", 0, VT_I4, S_OK, 7},
      {__LINE__, VT_BSTR, L"True", 0, VT_BOOL, S_OK, -1},
      {__LINE__, VT_BSTR, L"false", 0, VT_BOOL, S_OK, 0},
      {__LINE__, VT_BSTR, L"abc", 0, VT_R8, DISP_E_TYPEMISMATCH, 0},
      {__LINE__, VT_R8, nullptr, 2.5, VT_I4, S_OK, 2},
      {__LINE__, VT_R8, nullptr, 3.5, VT_I4, S_OK, 4},
      {__LINE__, VT_R8, nullptr, 3e10, VT_I4, DISP_E_OVERFLOW, 0},
      {__LINE__, VT_R8, nullptr, 0.5, VT_BOOL, S_OK, -1},
      {__LINE__, VT_I4, nullptr, 0, VT_BOOL, S_OK, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    CVariant src, dst;
    src.vt = r.from;
    // Only the member that matches r.from is set.
    if (r.from == VT_BSTR) src.bstrVal = SysAllocString(r.text);
    if (r.from == VT_R8) src.dblVal = r.number;
    if (r.from == VT_I4) src.lVal = static_cast<LONG>(r.number);
    ASSERT_EQ(VariantChangeType(&dst, &src, 0, r.to), r.hr);
    // A failing row stops after the HRESULT check, and dst is not read.
    if (FAILED(r.hr)) continue;
    ASSERT_EQ(dst.vt, r.to);
    // The member read follows r.to, and boolVal is compared as a double, so true must equal -1.
    const double got = r.to == VT_R8 ? dst.dblVal : r.to == VT_I4 ? dst.lVal : dst.boolVal;
    EXPECT_EQ(got, r.want);
  }
}

// The wide and unsigned integer targets convert integers exactly, even where a
// double would round, and refuse what does not fit.
TEST(Variant, ChangeTypeToWideIntegersIsExact) {
  struct Row {
    int line;
    VARTYPE from;
    LONGLONG bits;
    VARTYPE to;
    HRESULT hr;
    ULONGLONG want;
  };
  const Row rows[] = {
      {__LINE__, VT_UI4, 0xFFFFFFFF, VT_UI8, S_OK, 0xFFFFFFFF},
      {__LINE__, VT_I8, 0x7FFFFFFFFFFFFFFF, VT_UI8, S_OK, 0x7FFFFFFFFFFFFFFF},
      {__LINE__, VT_I8, -1, VT_UI8, DISP_E_OVERFLOW, 0},
      {__LINE__, VT_I4, -1, VT_UI4, DISP_E_OVERFLOW, 0},
      {__LINE__, VT_I8, 0x100000000, VT_UI4, DISP_E_OVERFLOW, 0},
      {__LINE__, VT_UI1, 200, VT_UI2, S_OK, 200},
      {__LINE__, VT_I4, 65536, VT_UI2, DISP_E_OVERFLOW, 0},
      {__LINE__, VT_I4, -5, VT_I8, S_OK, static_cast<ULONGLONG>(-5)},
      {__LINE__, VT_R8, 0, VT_UI4, S_OK, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    CVariant src, dst;
    src.vt = r.from;
    src.llVal = r.bits;
    if (r.from == VT_I4) src.llVal = static_cast<LONG>(r.bits);  // the upper half of a VT_I4 is not its own
    if (r.from == VT_R8) src.dblVal = static_cast<double>(r.bits);
    ASSERT_EQ(VariantChangeType(&dst, &src, 0, r.to), r.hr);
    if (FAILED(r.hr)) continue;
    ASSERT_EQ(dst.vt, r.to);
    const ULONGLONG got = r.to == VT_UI2 ? dst.uiVal : r.to == VT_UI4 ? dst.ulVal : dst.ullVal;
    EXPECT_EQ(got, r.want);
  }
}

TEST(Variant, NumberToTextUsesTheCLocaleForm) {
  CVariant src, dst;
  src.vt = VT_R8;
  src.dblVal = 0.25;
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(dst.bstrVal), L"0.25");
}
