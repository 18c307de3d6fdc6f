// The attributes of the open resources: one table of identifier, type,
// access, the resource classes that have it, default and accepted values.
// GetAttribute, SetAttribute and the session's properties all go through it.
#pragma once

#include <span>

#include "platform/variant.h"

namespace visacom {

enum class AttrType : uint8_t { Text, Switch, U8, U16, U32 };
// Fixed: the value is what the resource always does here, and no set can
// change that, so a set is refused as an attribute not supported (a stored
// value that changed nothing would be a silent failure).
enum class AttrAccess : uint8_t { ReadOnly, ReadWrite, Fixed };

// The resource classes an attribute belongs to.
enum AttrClasses : uint8_t { kSocketClass = 1, kSerialClass = 2, kEveryClass = 3 };

struct AttributeRow {
  LONG id;
  AttrType type;
  AttrAccess access;
  uint8_t classes;
  ULONG default_value;  // numbers and switches (1 on); text comes from the resource
  ULONG low = 0;        // accepted values of a writable number: a range...
  ULONG high = 0xFFFFFFFFu;
  std::span<const ULONG> choices = {};  // ...or, when not empty, these only
};

std::span<const AttributeRow> AttributeRows();

// The row of an attribute of the class; VISA_E_ATTRIBUTE_NOT_SUPPORTED (with
// a description) for an unknown one or one of another class.
HRESULT FindAttribute(LONG id, uint8_t resource_class, const AttributeRow** row);
// Index of a row in AttributeRows().
size_t RowIndex(const AttributeRow& row);

// Reads a variant as the value of the row: an integer variant in range (a
// signed one as wide as the attribute stands for its bits), for a switch also
// VT_BOOL. VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED for another type or a value
// the row does not accept.
HRESULT ValueFromVariant(const AttributeRow& row, const VARIANT& value, ULONG* out);
// A value the row accepts (range or choices).
bool AcceptsValue(const AttributeRow& row, ULONG value);
// Fills a cleared variant with a number or switch of the row.
void VariantFromValue(const AttributeRow& row, ULONG value, VARIANT* out);

}  // namespace visacom
