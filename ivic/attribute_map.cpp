/*
 * Looks attribute entries up and turns lookup failures into session errors. Find checks, in order,
 * the identifier, the type code and the getter or setter. It stores each failure through
 * IviC_SetErrorFromStatus and returns 0 on success.
 */
#include "ivic/attribute_map.h"

#include "ivic/ivic_tables.h"
#include "ivic/status_map.h"

const CIviCAttributeMap& CIviCAttributeMap::Instance() { return IviCTables().attributes; }

ViStatus CIviCAttributeMap::ReportAccessorError(ViSession vi, ViStatus status) const {
  return IviC_SetErrorFromStatus(vi, status);
}

ViStatus CIviCAttributeMap::Find(ViSession vi, ViAttr id, ViInt32 type, bool get, AnyAttrFunction* found) const {
  const auto entry = entries_.find(id);
  if (entry == entries_.end()) return ReportAccessorError(vi, VQQUOBEL_ERROR_INVALID_ATTRIBUTE);
  if (entry->second.type != type) return ReportAccessorError(vi, VQQUOBEL_ERROR_INVALID_TYPE);
  *found = get ? entry->second.getter : entry->second.setter;
  if (!*found) {
    return ReportAccessorError(vi, get ? VQQUOBEL_ERROR_ATTR_NOT_READABLE : VQQUOBEL_ERROR_ATTR_NOT_WRITABLE);
  }
  return 0;
}
