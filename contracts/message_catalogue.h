// The driver's message catalogue: every message once, with its number, its
// name, its HRESULT, its IVI-C status and its two texts. Everything that lists
// messages expands this one table: the message ids, the reporter interface's
// per-message operations and their bodies, the message table that formats the
// COM error texts, the IVI-C status map and the tests' recording reporter.
//
// Columns of X(where, name, id, hresult, status, text, status_text, params, inserts):
//   where        which reporter declares the operation Report<name>:
//                Interface (IErrorReporter), ModelOnly (the model's reporter
//                alone) or NoOperation
//   name         the message's name (MessageId::<name>)
//   id           its number in the message table (dense, 1 to 45)
//   hresult      the HRESULT it raises, as its bits
//   status       the IVI-C status of that HRESULT, named by the public C header
//                (the token is read only where the header is included)
//   text         the COM error text, "%1".."%3" for the inserts
//   status_text  the text of the IVI-C status (inserts stay unfilled)
//   params       the operation's arguments before its detail
//   inserts      the inserts %1, %2, %3 the operation passes, in that order
//
// The rows stand in the order of IErrorReporter's virtual table. G(group)
// marks where the interface declares generic operations (the "Current" and
// typed forms that CErrorReporter implements); other expansions ignore it.
#pragma once

#include "platform/com_types.h"

#define VQ_MESSAGE_CATALOGUE(X, G)                                                                                   \
  X(NoOperation, Success, 1, 0x00000000u, VI_SUCCESS, L"Quobel: Success.", L"Success.", (), ())                       \
  X(Interface, IoError, 42, 0x80044214u, VQQUOBEL_ERROR_IO_GENERAL, L"Quobel: I/O error: %1.", L"I/O error.", (),    \
    (ThreadErrorDescription()))                                                                                      \
  X(Interface, IoTimeout, 43, 0x80044215u, VQQUOBEL_ERROR_IO_TIMEOUT, L"Quobel: I/O timeout error: %1.",            \
    L"I/O timeout error.", (), (ThreadErrorDescription()))                                                           \
  X(Interface, ModelNotSupported, 44, 0x80044216u, VQQUOBEL_ERROR_MODEL_NOT_SUPPORTED,                               \
    L"Quobel: Instrument model does not support this feature: %1.",                                                  \
    L"Instrument model does not support this feature.", (feature), (feature))                                        \
  X(Interface, MethodNotSupported, 9, 0x80047011u, VQQUOBEL_ERROR_FUNCTION_NOT_SUPPORTED,                            \
    L"Quobel: Does not support this class-compliant feature: method %1.",                                            \
    L"Does not support this class-compliant feature: method %1", (method), (method))                                 \
  G(CurrentMethodNotSupported)                                                                                       \
  X(Interface, PropertyNotSupported, 10, 0x80047012u, VQQUOBEL_ERROR_ATTRIBUTE_NOT_SUPPORTED,                        \
    L"Quobel: Does not support this class-compliant feature: property %1.",                                          \
    L"Does not support this class-compliant feature: property %1.", (property), (property))                          \
  G(CurrentPropertyNotSupported)                                                                                     \
  G(InvalidTypedValues)                                                                                              \
  /* The status is shared with message 45; the IVI-C map keeps this text for it. */                                  \
  X(Interface, InvalidValue, 8, 0x80047010u, VQQUOBEL_ERROR_INVALID_VALUE,                                           \
    L"Quobel: Invalid value (%1) for method %2, parameter %3.", L"Invalid value (%1) for method %2, parameter %3.",  \
    (method, parameter, value), (value, method, parameter))                                                          \
  G(CurrentInvalidValues)                                                                                            \
  X(Interface, AlreadyInitialized, 30, 0x80047061u, VQQUOBEL_ERROR_ALREADY_INITIALIZED,                              \
    L"Quobel: The driver is already initialized.", L"The driver is already initialized.", (), ())                    \
  X(Interface, UnknownOptionName, 18, 0x8004704Bu, VQQUOBEL_ERROR_BAD_OPTION_NAME,                                   \
    L"Quobel: The %1 name in the option string is unknown.", L"The %1 name in the option string is unknown.",        \
    (name), (name))                                                                                                  \
  X(Interface, UnknownOptionValue, 19, 0x8004704Cu, VQQUOBEL_ERROR_BAD_OPTION_VALUE,                                 \
    L"Quobel: The %1 value in the option string is unknown.", L"The %1 value in the option string is unknown.",      \
    (value), (value))                                                                                                \
  X(Interface, BadlyFormedSelector, 35, 0x80047066u, VQQUOBEL_ERROR_BADLY_FORMED_SELECTOR,                           \
    L"Quobel: The repeated capability selector is badly-formed.",                                                    \
    L"The repeated capability selector is badly-formed.", (), ())                                                    \
  X(Interface, SimulationStateLocked, 31, 0x80047062u, VQQUOBEL_ERROR_CANNOT_CHANGE_SIMULATION_STATE,                \
    L"Quobel: The simulation state cannot be changed.", L"The simulation state cannot be changed.", (), ())          \
  X(Interface, CannotOpenFile, 4, 0x80047002u, VQQUOBEL_ERROR_CANNOT_OPEN_FILE, L"Quobel: Cannot open file.",        \
    L"Cannot open file.", (), ())                                                                                    \
  X(Interface, UnrecoverableFailure, 2, 0x80047000u, VQQUOBEL_ERROR_CANNOT_RECOVER,                                  \
    L"Quobel: Unrecoverable failure.", L"Failure cannot recover.", (), ())                                           \
  X(Interface, ChannelNameRequired, 15, 0x80047044u, VQQUOBEL_ERROR_CHANNEL_NAME_REQUIRED,                           \
    L"Quobel: A channel name is required.", L"A channel name is required.", (), ())                                  \
  X(Interface, FileNotFound, 24, 0x8004705Bu, VQQUOBEL_ERROR_FILE_NOT_FOUND, L"Quobel: File not found.",             \
    L"File not found.", (), ())                                                                                      \
  X(Interface, IdQueryFailed, 27, 0x8004705Eu, VQQUOBEL_ERROR_ID_QUERY_FAILED,                                       \
    L"Quobel: Instrument ID query failed.", L"Instrument ID query failed.", (), ())                                  \
  X(Interface, InstrumentError, 3, 0x80047001u, VQQUOBEL_ERROR_INSTRUMENT_STATUS,                                    \
    L"Quobel: Instrument error detected.  Use ErrorQuery() to determine error(s).",                                  \
    L"Instrument error detected.  Use ErrorQuery() to determine the error(s).", (), ())                               \
  X(Interface, InvalidFileFormat, 25, 0x8004705Cu, VQQUOBEL_ERROR_INVALID_FILE_FORMAT,                               \
    L"Quobel: Invalid file format.", L"Invalid file format.", (), ())                                                \
  X(Interface, InvalidSelectorLevels, 32, 0x80047063u, VQQUOBEL_ERROR_INVALID_NUMBER_OF_LEVELS_IN_SELECTOR,          \
    L"Quobel: The number of levels in the selector is not valid for the %1 repeated capability.",                    \
    L"The number of levels in the selector is not valid for the %1 repeated capability.", (rep_cap), (rep_cap))      \
  X(Interface, InvalidPathName, 7, 0x8004700Bu, VQQUOBEL_ERROR_INVALID_PATHNAME,                                     \
    L"Quobel: The path name is invalid.", L"The pathname is invalid.", (), ())                                       \
  X(Interface, InvalidRepCapRange, 33, 0x80047064u, VQQUOBEL_ERROR_INVALID_RANGE_IN_SELECTOR,                        \
    L"Quobel: The range %1 is not valid for the repeated capability %2.",                                            \
    L"The range %1 is not valid for the repeated capability %2.", (range, rep_cap), (range, rep_cap))                \
  X(Interface, MissingOptionName, 16, 0x80047049u, VQQUOBEL_ERROR_MISSING_OPTION_NAME,                               \
    L"Quobel: The option string is missing an option name.", L"The option string is missing an option name.", (),   \
    ())                                                                                                              \
  X(Interface, MissingOptionValue, 17, 0x8004704Au, VQQUOBEL_ERROR_MISSING_OPTION_VALUE,                             \
    L"Quobel: The option string is missing an option value.", L"The option string is missing an option value.", (), \
    ())                                                                                                              \
  X(Interface, NotConnected, 12, 0x8004701Du, VQQUOBEL_ERROR_NOT_INITIALIZED,                                        \
    L"Quobel: A connection to the instrument has not been established.",                                             \
    L"A connection to the instrument has not been established.", (), ())                                             \
  G(CurrentNullPointer)                                                                                              \
  X(Interface, NullPointer, 22, 0x80047058u, VQQUOBEL_ERROR_NULL_POINTER,                                            \
    L"Quobel: Null pointer passed for method %1, parameter %2.", L"Null pointer passed for method %1, parameter %2.", \
    (method, parameter), (method, parameter))                                                                        \
  X(Interface, OperationInProgress, 21, 0x80047057u, VQQUOBEL_ERROR_OPERATION_PENDING,                               \
    L"Quobel: Operation in progress.", L"Operation in progress.", (), ())                                            \
  X(Interface, OutOfMemory, 20, 0x80047056u, VQQUOBEL_ERROR_OUT_OF_MEMORY,                                           \
    L"Quobel: Could not allocate necessary memory.", L"Could not allocate necessary memory.", (), ())                \
  X(Interface, FileReadError, 5, 0x80047003u, VQQUOBEL_ERROR_READING_FILE, L"Quobel: Error reading file.",           \
    L"Error reading file.", (), ())                                                                                  \
  X(Interface, ResetFailed, 28, 0x8004705Fu, VQQUOBEL_ERROR_RESET_FAILED, L"Quobel: Instrument reset failed.",       \
    L"Instrument reset failed.", (), ())                                                                             \
  X(Interface, UnknownResource, 29, 0x80047060u, VQQUOBEL_ERROR_RESOURCE_UNKNOWN, L"Quobel: Unknown resource.",      \
    L"Unknown resource.", (), ())                                                                                    \
  X(Interface, StatusNotAvailable, 26, 0x8004705Du, VQQUOBEL_ERROR_STATUS_NOT_AVAILABLE,                             \
    L"Quobel: The instrument status is not available.", L"The instrument status is not available.", (), ())          \
  X(Interface, TooManyOpenFiles, 14, 0x80047023u, VQQUOBEL_ERROR_TOO_MANY_OPEN_FILES,                                \
    L"Quobel: Too many files are opened.", L"Too many files are open.", (), ())                                      \
  X(Interface, UnexpectedResponse, 23, 0x80047059u, VQQUOBEL_ERROR_UNEXPECTED_RESPONSE,                              \
    L"Quobel: Unexpected response from the instrument.", L"Unexpected response from instrument.", (), ())            \
  X(Interface, UnknownChannelName, 13, 0x80047020u, VQQUOBEL_ERROR_UNKNOWN_CHANNEL_NAME,                             \
    L"Quobel: Unknown channel name.", L"Unknown channel name.", (), ())                                              \
  X(Interface, UnknownSelectorName, 34, 0x80047065u, VQQUOBEL_ERROR_UNKNOWN_NAME_IN_SELECTOR,                        \
    L"Quobel: Unknown name in selector.", L"Unknown name in selector.", (), ())                                      \
  X(Interface, UnknownPhysicalSelector, 36, 0x80047067u, VQQUOBEL_ERROR_UNKNOWN_PHYSICAL_IDENTIFIER,                 \
    L"Quobel: Unknown physical repeated capability selector.", L"Unknown physical repeated capability selector.",    \
    (), ())                                                                                                          \
  G(CurrentEnumValueNotSupported)                                                                                    \
  X(Interface, EnumValueNotSupported, 11, 0x80047013u, VQQUOBEL_ERROR_VALUE_NOT_SUPPORTED,                           \
    L"Quobel: Does not support this class-compliant feature: (enumeration) value %1 passed as the value for "        \
    L"parameter %2 in method %3.",                                                                                   \
    L"Does not support this class-compliant feature:  (enumeration) value %1 passed as the value for parameter %2 "  \
    L"in method %3.",                                                                                                \
    (value, parameter, method), (value, parameter, method))                                                          \
  X(Interface, FileWriteError, 6, 0x80047004u, VQQUOBEL_ERROR_WRITING_FILE, L"Quobel: Error writing file.",          \
    L"Error writing file.", (), ())                                                                                  \
  X(Interface, ErrorQueryNotSupported, 40, 0x00047068u, VQQUOBEL_WARN_NSUP_ERROR_QUERY,                              \
    L"Quobel: Error query is not supported by this instrument.",                                                     \
    L"Error query is not supported by this instrument.", (), ())                                                     \
  X(Interface, IdQueryNotSupported, 37, 0x00047065u, VQQUOBEL_WARN_NSUP_ID_QUERY,                                    \
    L"Quobel: ID Query is not supported by this instrument.", L"ID Query is not supported by this instrument.", (),  \
    ())                                                                                                              \
  X(Interface, ResetNotSupported, 38, 0x00047066u, VQQUOBEL_WARN_NSUP_RESET,                                         \
    L"Quobel: Reset is not supported by this instrument.", L"Reset is not supported by this instrument.", (), ())    \
  X(Interface, FirmwareRevisionQueryNotSupported, 41, 0x00047069u, VQQUOBEL_WARN_NSUP_REV_QUERY,                     \
    L"Quobel: Firmware revision query is not supported by this instrument.",                                         \
    L"Firmware revision query is not supported by this instrument.", (), ())                                         \
  X(Interface, SelfTestNotSupported, 39, 0x00047067u, VQQUOBEL_WARN_NSUP_SELF_TEST,                                  \
    L"Quobel: Self test is not supported by this instrument.", L"Self test is not supported by this instrument.",    \
    (), ())                                                                                                          \
  /* The text is "Quobel:" alone; its status keeps the text of message 8. */                                        \
  X(ModelOnly, ErrorInvalidValue, 45, 0x80044001u, VQQUOBEL_ERROR_INVALID_VALUE, L"Quobel:", L"", (), ())

// Selectors by the `where` column: each expands its remaining arguments only
// for the rows it names.
// Rows whose operation IErrorReporter declares.
#define VQ_IF_INTERFACE_OPERATION(where, ...) VQ_IF_INTERFACE_OPERATION_##where(__VA_ARGS__)
#define VQ_IF_INTERFACE_OPERATION_Interface(...) __VA_ARGS__
#define VQ_IF_INTERFACE_OPERATION_ModelOnly(...)
#define VQ_IF_INTERFACE_OPERATION_NoOperation(...)
// Rows whose operation only the model's reporter declares.
#define VQ_IF_MODEL_ONLY_OPERATION(where, ...) VQ_IF_MODEL_ONLY_OPERATION_##where(__VA_ARGS__)
#define VQ_IF_MODEL_ONLY_OPERATION_Interface(...)
#define VQ_IF_MODEL_ONLY_OPERATION_ModelOnly(...) __VA_ARGS__
#define VQ_IF_MODEL_ONLY_OPERATION_NoOperation(...)
// Rows with a report operation of either kind.
#define VQ_IF_ANY_OPERATION(where, ...) VQ_IF_ANY_OPERATION_##where(__VA_ARGS__)
#define VQ_IF_ANY_OPERATION_Interface(...) __VA_ARGS__
#define VQ_IF_ANY_OPERATION_ModelOnly(...) __VA_ARGS__
#define VQ_IF_ANY_OPERATION_NoOperation(...)

// The G(group) argument of expansions that leave the generic operations out.
#define VQ_NO_GENERIC(group)

// Applies F to each of up to three names: VQ_FOR_EACH_NAME(F, a, b) -> F(a) F(b).
#define VQ_FOR_EACH_NAME(F, ...)                                                                         \
  VQ_PICK_FOR_EACH(_ __VA_OPT__(, ) __VA_ARGS__, VQ_FOR_EACH_3, VQ_FOR_EACH_2, VQ_FOR_EACH_1, VQ_FOR_EACH_0) \
  (F __VA_OPT__(, ) __VA_ARGS__)
#define VQ_PICK_FOR_EACH(_0, _1, _2, _3, chosen, ...) chosen
#define VQ_FOR_EACH_0(F)
#define VQ_FOR_EACH_1(F, a) F(a)
#define VQ_FOR_EACH_2(F, a, b) F(a) F(b)
#define VQ_FOR_EACH_3(F, a, b, c) F(a) F(b) F(c)

// Applies F to each name of a parenthesised column: VQ_FOR_EACH_IN(F, (a, b)) -> F(a) F(b).
#define VQ_FOR_EACH_IN(F, list) VQ_FOR_EACH_IN_EXPANDED(F, VQ_UNPAREN list)
#define VQ_FOR_EACH_IN_EXPANDED(F, ...) VQ_FOR_EACH_NAME(F, __VA_ARGS__)

// A params column as the leading parameters of a report operation:
// (method, parameter) -> "std::wstring_view method, std::wstring_view parameter,".
#define VQ_REPORT_PARAMS(...) VQ_FOR_EACH_NAME(VQ_REPORT_PARAM __VA_OPT__(, ) __VA_ARGS__)
#define VQ_REPORT_PARAM(name) std::wstring_view name,

// A parenthesised column without its parentheses: (a, b) -> "a, b" (an
// inserts column as the elements of an insert list).
#define VQ_UNPAREN(...) __VA_ARGS__

// The messages by name; the value is the message's number.
enum class MessageId : LONG {
#define VQ_MESSAGE_ID(where, name, id, ...) name = id,
  VQ_MESSAGE_CATALOGUE(VQ_MESSAGE_ID, VQ_NO_GENERIC)
#undef VQ_MESSAGE_ID
};
