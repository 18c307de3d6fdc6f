// The forms table of IIoSession's polled families (shape in polled_forms.h),
// in virtual-table order. IIoSession writes the same forms out, one line each
// (i_io_session.h); this table generates their bodies: CIoSession's polling
// forms and its NoPoll forwards to the cores, and the test doubles. Typed rows
// expand to the element types in their order (VQ_IO_ELEMENT_TYPES).
#pragma once

#include <string>

#include "contracts/polled_forms.h"
#include "platform/bstr.h"
#include "platform/com_types.h"
#include "platform/variant.h"

// ---- Queries: the command is sent with flush, then the matching read.

#define VQ_IOSESSION_QUERY_STRING_FORMS(F, Name)                                                     \
  F(Name, (const std::wstring& command, BSTR* reply, LONG timeout), (command, reply, timeout), true) \
  F(Name, (const std::wstring& command, std::wstring* reply, LONG timeout), (command, reply, timeout), true)

// There is one row per element type, and it polls only when flush_to_end is set, because otherwise
// the rest of the reply stays unread.
#define VQ_IOSESSION_QUERY_NUMBER_T(TName, T, F, Name)                              \
  F(Name, (const std::wstring& command, T* value, bool flush_to_end, LONG timeout), \
    (command, value, flush_to_end, timeout), flush_to_end)
// VQ_IO_ELEMENT_TYPES calls the row macro with TName, T, F and Name for each element type. These
// rows ignore TName.
#define VQ_IOSESSION_QUERY_NUMBER_FORMS(F, Name) VQ_IO_ELEMENT_TYPES(VQ_IOSESSION_QUERY_NUMBER_T, F, Name)

#define VQ_IOSESSION_QUERY_LIST_T(TName, T, F, Name)                                                      \
  F(Name,                                                                                                 \
    (const std::wstring& command, T* values, LONG count, LONG* ret_count, const std::wstring& separators, \
     LONG timeout),                                                                                       \
    (command, values, count, ret_count, separators, timeout), true)
// The SAFEARRAY row comes first, then the BSTR row, then the typed rows. This order fixes the
// virtual-table layout, so new rows must keep it.
#define VQ_IOSESSION_QUERY_LIST_FORMS(F, Name)                                                                         \
  F(Name,                                                                                                              \
    (const std::wstring& command, SAFEARRAY** array, LONG element_type, const std::wstring& separators, LONG timeout), \
    (command, array, element_type, separators, timeout), true)                                                         \
  F(Name,                                                                                                              \
    (const std::wstring& command, BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators,           \
     LONG timeout),                                                                                                    \
    (command, values, count, ret_count, separators, timeout), true)                                                    \
  VQ_IO_ELEMENT_TYPES(VQ_IOSESSION_QUERY_LIST_T, F, Name)

// ---- Writes: every polling form polls only when `flush` is true.

#define VQ_IOSESSION_WRITE_BYTES_FORMS(F, Name)                                        \
  F(Name, (SAFEARRAY* array, LONG count, LONG* ret_count, bool flush, LONG timeout),   \
    (array, count, ret_count, flush, timeout), flush)                                  \
  F(Name, (const BYTE* buffer, LONG count, LONG* ret_count, bool flush, LONG timeout), \
    (buffer, count, ret_count, flush, timeout), flush)                                 \
  F(Name, (BYTE value, bool flush, LONG timeout), (value, flush, timeout), flush)

// The text forms take three string kinds. Their rows pass their arguments straight through, and
// each polls only when flush is set.
#define VQ_IOSESSION_WRITE_STRING_FORMS(F, Name)                                          \
  F(Name, (const wchar_t* text, bool flush, LONG timeout), (text, flush, timeout), flush) \
  F(Name, (BSTR text, bool flush, LONG timeout), (text, flush, timeout), flush)           \
  F(Name, (const std::wstring& text, bool flush, LONG timeout), (text, flush, timeout), flush)

#define VQ_IOSESSION_WRITE_NUMBER_COMMAND_T(TName, T, F, Name) \
  F(Name, (const std::wstring& command, T value, bool flush, LONG timeout), (command, value, flush, timeout), flush)
#define VQ_IOSESSION_WRITE_NUMBER_T(TName, T, F, Name) \
  F(Name, (T value, bool flush, LONG timeout), (value, flush, timeout), flush)
// All command-prefixed rows for every type come before all bare rows, and the virtual table
// follows that grouping.
#define VQ_IOSESSION_WRITE_NUMBER_FORMS(F, Name)                    \
  VQ_IO_ELEMENT_TYPES(VQ_IOSESSION_WRITE_NUMBER_COMMAND_T, F, Name) \
  VQ_IO_ELEMENT_TYPES(VQ_IOSESSION_WRITE_NUMBER_T, F, Name)

#define VQ_IOSESSION_WRITE_LIST_COMMAND_T(TName, T, F, Name)                                              \
  F(Name,                                                                                                 \
    (const std::wstring& command, const T* values, LONG count, const std::wstring& separator, bool flush, \
     LONG timeout),                                                                                       \
    (command, values, count, separator, flush, timeout), flush)
#define VQ_IOSESSION_WRITE_LIST_T(TName, T, F, Name)                                              \
  F(Name, (const T* values, LONG count, const std::wstring& separator, bool flush, LONG timeout), \
    (values, count, separator, flush, timeout), flush)
// The forms alternate group by group: the command SAFEARRAY row, the typed command rows, the bare
// SAFEARRAY row, and then the typed bare rows.
#define VQ_IOSESSION_WRITE_LIST_FORMS(F, Name)                                                                      \
  F(Name, (const std::wstring& command, SAFEARRAY* array, const std::wstring& separator, bool flush, LONG timeout), \
    (command, array, separator, flush, timeout), flush)                                                             \
  VQ_IO_ELEMENT_TYPES(VQ_IOSESSION_WRITE_LIST_COMMAND_T, F, Name)                                                   \
  F(Name, (SAFEARRAY* array, const std::wstring& separator, bool flush, LONG timeout),                              \
    (array, separator, flush, timeout), flush)                                                                      \
  VQ_IO_ELEMENT_TYPES(VQ_IOSESSION_WRITE_LIST_T, F, Name)

#define VQ_IOSESSION_WRITE_BLOCK_COMMAND_T(TName, T, F, Name)                                   \
  F(Name, (const std::wstring& command, const T* values, LONG count, bool flush, LONG timeout), \
    (command, values, count, flush, timeout), flush)
#define VQ_IOSESSION_WRITE_BLOCK_T(TName, T, F, Name) \
  F(Name, (const T* values, LONG count, bool flush, LONG timeout), (values, count, flush, timeout), flush)
// The block writes follow the same four-group order as the list writes, without the separator
// parameter.
#define VQ_IOSESSION_WRITE_BLOCK_FORMS(F, Name)                                                                        \
  F(Name, (const std::wstring& command, SAFEARRAY* array, bool flush, LONG timeout), (command, array, flush, timeout), \
    flush)                                                                                                             \
  VQ_IO_ELEMENT_TYPES(VQ_IOSESSION_WRITE_BLOCK_COMMAND_T, F, Name)                                                     \
  F(Name, (SAFEARRAY* array, bool flush, LONG timeout), (array, flush, timeout), flush)                                \
  VQ_IO_ELEMENT_TYPES(VQ_IOSESSION_WRITE_BLOCK_T, F, Name)

// ---- Reads: forms with `flush_to_end` poll only when it is true; the others
// (one byte, whole string, lists) always poll.

#define VQ_IOSESSION_READ_BYTES_FORMS(F, Name)                                                                     \
  F(Name, (SAFEARRAY** array, LONG count, bool flush_to_end, LONG timeout), (array, count, flush_to_end, timeout), \
    flush_to_end)                                                                                                  \
  F(Name, (BYTE* buffer, LONG count, LONG* ret_count, bool flush_to_end, LONG timeout),                            \
    (buffer, count, ret_count, flush_to_end, timeout), flush_to_end)                                               \
  F(Name, (BYTE* value, LONG timeout), (value, timeout), true)

// The whole-string reads end at the terminator, so nothing of the reply is left behind and they
// always poll.
#define VQ_IOSESSION_READ_STRING_FORMS(F, Name)              \
  F(Name, (BSTR* text, LONG timeout), (text, timeout), true) \
  F(Name, (std::wstring* text, LONG timeout), (text, timeout), true)

// Reading one number may leave the reply partly unread, so the poll runs only when flush_to_end
// discards the rest.
#define VQ_IOSESSION_READ_NUMBER_T(TName, T, F, Name) \
  F(Name, (T* value, bool flush_to_end, LONG timeout), (value, flush_to_end, timeout), flush_to_end)
#define VQ_IOSESSION_READ_NUMBER_FORMS(F, Name) VQ_IO_ELEMENT_TYPES(VQ_IOSESSION_READ_NUMBER_T, F, Name)

#define VQ_IOSESSION_READ_LIST_T(TName, T, F, Name)                                               \
  F(Name, (T* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout), \
    (values, count, ret_count, separators, timeout), true)
// List reads always poll. The SAFEARRAY row picks its type at run time through element_type, while
// the typed rows fix it at compile time.
#define VQ_IOSESSION_READ_LIST_FORMS(F, Name)                                                        \
  F(Name, (SAFEARRAY** array, LONG element_type, const std::wstring& separators, LONG timeout),      \
    (array, element_type, separators, timeout), true)                                                \
  F(Name, (BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout), \
    (values, count, ret_count, separators, timeout), true)                                           \
  VQ_IO_ELEMENT_TYPES(VQ_IOSESSION_READ_LIST_T, F, Name)

// The arguments appear in the order of the ReadBlockNoPollCore template's parameters, which the
// generated forwards pass unchanged.
#define VQ_IOSESSION_READ_BLOCK_T(TName, T, F, Name)                                                   \
  F(Name, (T* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout), \
    (values, count, ret_count, seek_header, flush_to_end, timeout), flush_to_end)
// The SAFEARRAY row has no count and no ret_count: the array is sized by the data read, not by the
// caller.
#define VQ_IOSESSION_READ_BLOCK_FORMS(F, Name)                                                       \
  F(Name, (SAFEARRAY** array, LONG element_type, bool seek_header, bool flush_to_end, LONG timeout), \
    (array, element_type, seek_header, flush_to_end, timeout), flush_to_end)                         \
  VQ_IO_ELEMENT_TYPES(VQ_IOSESSION_READ_BLOCK_T, F, Name)

// The families, in virtual-table order.
#define VQ_IOSESSION_POLLED_FAMILIES(X)           \
  X(QueryString, VQ_IOSESSION_QUERY_STRING_FORMS) \
  X(QueryNumber, VQ_IOSESSION_QUERY_NUMBER_FORMS) \
  X(QueryList, VQ_IOSESSION_QUERY_LIST_FORMS)     \
  X(WriteBytes, VQ_IOSESSION_WRITE_BYTES_FORMS)   \
  X(WriteString, VQ_IOSESSION_WRITE_STRING_FORMS) \
  X(WriteNumber, VQ_IOSESSION_WRITE_NUMBER_FORMS) \
  X(WriteList, VQ_IOSESSION_WRITE_LIST_FORMS)     \
  X(WriteBlock, VQ_IOSESSION_WRITE_BLOCK_FORMS)   \
  X(ReadBytes, VQ_IOSESSION_READ_BYTES_FORMS)     \
  X(ReadString, VQ_IOSESSION_READ_STRING_FORMS)   \
  X(ReadNumber, VQ_IOSESSION_READ_NUMBER_FORMS)   \
  X(ReadList, VQ_IOSESSION_READ_LIST_FORMS)       \
  X(ReadBlock, VQ_IOSESSION_READ_BLOCK_FORMS)
