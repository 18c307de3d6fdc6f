// Trace listeners: automation classes that receive every finished method-trace
// record of a driver object that writes a trace file (DRIVERSETUP Trace=true).
//
// A listener module registers its class as an in-process server and as
// implementing the category below:
//   HKEY_CLASSES_ROOT "CLSID\{clsid}\InprocServer32" = the module file
//   HKEY_CLASSES_ROOT "CLSID\{clsid}\Implemented Categories\{CATID_TraceListener}"
// The driver creates one object of each such class when tracing starts and
// calls, through IDispatch on the caller's thread, the method
//   OnTraceEvent(ProcessId VT_UI4, TraceIdentifier VT_BSTR, Kind VT_I4, Record VT_BSTR)
// once per top-level record: Kind is 1, TraceIdentifier the driver's identifier
// ("Quobel"), Record the record's XML text from "<Method" to "</Method>\r\n",
// exactly as the trace file holds it. A failure of the call is ignored; calls
// that the listener makes to the same driver object leave no trace record.
#pragma once

#include "platform/component_categories.h"

inline constexpr CATID CATID_TraceListener = {0x5C0B7A30, 0x3E4D, 0x4F6A,
                                              {0x9B, 0x12, 0x6D, 0x84, 0x2E, 0x91, 0xC3, 0x57}};
