// The three process-wide tables of the C interface: HRESULT -> status,
// status -> text, and the attribute map. They are filled together, once, on
// first use (the first call that needs any of them fills all three while
// concurrent first calls wait) and only read afterwards.
#pragma once

#include <string_view>
#include <unordered_map>

#include "ivic/attribute_map.h"
#include "platform/com_types.h"
#include "vqQuobel.h"

struct CIviCTables {
  CIviCTables();

  std::unordered_map<HRESULT, ViStatus> status_of_hresult;
  std::unordered_map<ViStatus, std::wstring_view> text_of_status;
  CIviCAttributeMap attributes;
};

const CIviCTables& IviCTables();
