// The scanf side of the formatted I/O engine: parses one instrument reply
// against a read format of the dialect of format_grammar.h and stores the
// values through the caller's pointer arguments.
//
// Conversions and the arguments they take (all pointers, in format order):
//   literal text         matched byte for byte; a white-space run matches any
//                        white space (also none), at the end of the format one byte
//   %d %i %o %u %x       LONG*; "b" BYTE*, "h" SHORT*, "I" LONGLONG*; x and o read
//                        hexadecimal ("0x" allowed) and octal
//   %f %e %E %g %G       float*; "l"/"L" double*
//   "@1" "@2" "@3"       decimal; "@H" "@Q" "@B" the forms "#H1F", "#Q17", "#B101"
//   %c                   char*, width bytes (default 1), no NUL
//   %T %t %s %[...]      char* of width bytes, NUL included (a scanset's width counts
//                        the characters alone: width + 1 bytes): the line with its line
//                        feed, the rest of the message, a token up to a blank, the
//                        bytes of a scanset; "$B" BSTR* (replaced), "$C" std::wstring*
//   %{Name}s %{Name}[..] LONG* enumeration value, VARIANT_BOOL* for {VARIANT_BOOL};
//                        "q"/"Q" read a quoted word (Q drops the quotes)
//   lists  "%,Nd" "%(;s)Nlf" "%N,Ns" "%{Name},Ns" ... into a caller array of N
//          elements, or with "$S" into a new SAFEARRAY (SAFEARRAY**, any old array is
//          destroyed). String lists: char* elements of width + 1 bytes, BSTR ("$B"),
//          std::wstring ("$C"); enumeration lists LONG or VARIANT_BOOL.
//   %Nb                  IEEE 488.2 definite block into N elements (BYTE, "h" SHORT,
//                        "l" LONG, "z" float, "Z" double, "I" LONGLONG), or "$S";
//                        bytes reversed per element when the buffer's swap flag is set
//   %Ny                  raw elements (BYTE, "h", "l", "I"), big-endian unless "!ol"
//   "*" after "%"        read and drop: takes no value argument
//   "#" for a number     LONG* count: its value is the number; it receives how many
//                        elements or characters were stored. Negative: E_INVALIDARG;
//                        0 stores nothing.
// A char* destination of %T %t %s %[...] needs a width or "#" count
// (E_INVALIDARG otherwise), so a reply can never overrun the caller's array.
// A stop character that ends a text or word field as the last byte of the
// message is consumed and not stored (%T keeps no line feed there): the
// status is S_OK, and only literal text right after the field may match it.
//
// Result: S_MORE_DATA when every item was read and the reply has bytes left
// (they stay in the buffer); S_OK when the message ended with the last item;
// E_UNEXPECTED when the reply does not match, a value is out of its type's
// range, or the reply ends before a conversion or a non-blank literal has what
// it needs; E_INVALIDARG for a null buffer or destination; a failure of the
// buffer (already reported by it) or of the IEnumFormatter unchanged. Values
// stored before a failure stay stored. A read never waits for the next
// message once the reply has ended.
#pragma once

#include <string_view>

#include "contracts/i_enum_formatter.h"
#include "contracts/io_buffer.h"
#include "platform/arg_cursor.h"

namespace CFormattedIo {

// Reads format from buffer with the arguments behind args; the cursor moves
// past every argument used, so a write format may have gone before it on the
// same cursor. The format is turned into narrow text (ISO-8859-1) and ends at
// its first NUL; an empty format reads nothing and returns S_OK. enums may be
// null when the format has no enumeration.
[[nodiscard]] HRESULT VScanf(IIoBuffer* buffer, IEnumFormatter* enums, std::wstring_view format, ArgCursor& args);
// The variadic form of VScanf. E_INVALIDARG for a null format.
[[nodiscard]] HRESULT Scanf(IIoBuffer* buffer, IEnumFormatter* enums, const wchar_t* format, ...);

}  // namespace CFormattedIo
