/* vqQuobel: the IVI-C interface of the Quobel DC electronic load driver.

   Every function returns a ViStatus: 0 for success, a positive value for a
   warning (or, from a function that copies text, the buffer size the text
   needs), a negative value for an error. After a failure, vqQuobel_GetError on
   the same session (0 for a failed init) returns the status and its text.

   Text out-values follow one rule: a null buffer or BufferSize 0 writes
   nothing and returns the size needed (length + 1); a negative BufferSize or
   one above the length writes the whole text; a smaller size writes
   BufferSize - 1 bytes and a terminator and returns the size needed. The
   fixed-size buffers of vqQuobel_self_test, vqQuobel_error_query,
   vqQuobel_revision_query and vqQuobel_error_message must hold 256 bytes.
   Texts are ISO-8859-1. */
#ifndef VQQUOBEL_H
#define VQQUOBEL_H

#include <stdint.h>

#if defined(__GNUC__)
#define VQQUOBEL_API __attribute__((visibility("default")))
#else
#define VQQUOBEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Types. */
typedef int32_t ViInt32;
typedef uint32_t ViUInt32;
typedef int16_t ViInt16;
typedef uint16_t ViUInt16;
typedef double ViReal64;
typedef ViUInt16 ViBoolean;
typedef char ViChar;
typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef ViInt32 ViStatus;
typedef ViUInt32 ViSession;
typedef ViUInt32 ViAttr;

/* A VISA-style type header included first may have defined these already,
   spelt its own way with the same values; its definitions stand. */
#ifndef VI_TRUE
#define VI_TRUE ((ViBoolean)1)
#endif
#ifndef VI_FALSE
#define VI_FALSE ((ViBoolean)0)
#endif
#ifndef VI_NULL
#define VI_NULL 0
#endif
#ifndef VI_SUCCESS
#define VI_SUCCESS ((ViStatus)0)
#endif

/* Inherent attributes. */
#define VQQUOBEL_ATTR_RANGE_CHECK 1050002
#define VQQUOBEL_ATTR_QUERY_INSTRUMENT_STATUS 1050003
#define VQQUOBEL_ATTR_CACHE 1050004
#define VQQUOBEL_ATTR_SIMULATE 1050005
#define VQQUOBEL_ATTR_RECORD_COERCIONS 1050006
#define VQQUOBEL_ATTR_DRIVER_SETUP 1050007
#define VQQUOBEL_ATTR_INTERCHANGE_CHECK 1050021
#define VQQUOBEL_ATTR_SPECIFIC_DRIVER_PREFIX 1050302
#define VQQUOBEL_ATTR_IO_RESOURCE_DESCRIPTOR 1050304
#define VQQUOBEL_ATTR_LOGICAL_NAME 1050305
#define VQQUOBEL_ATTR_SUPPORTED_INSTRUMENT_MODELS 1050327
#define VQQUOBEL_ATTR_GROUP_CAPABILITIES 1050401
#define VQQUOBEL_ATTR_INSTRUMENT_FIRMWARE_REVISION 1050510
#define VQQUOBEL_ATTR_INSTRUMENT_MANUFACTURER 1050511
#define VQQUOBEL_ATTR_INSTRUMENT_MODEL 1050512
#define VQQUOBEL_ATTR_SPECIFIC_DRIVER_VENDOR 1050513
#define VQQUOBEL_ATTR_SPECIFIC_DRIVER_DESCRIPTION 1050514
#define VQQUOBEL_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION 1050515
#define VQQUOBEL_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MINOR_VERSION 1050516
#define VQQUOBEL_ATTR_SPECIFIC_DRIVER_REVISION 1050551

/* Model attributes. */
#define VQQUOBEL_ATTR_INPUT_ENABLED 1150001
#define VQQUOBEL_ATTR_OPERATING_MODE 1150012
#define VQQUOBEL_ATTR_DROPOUT_VOLTAGE 1150013
#define VQQUOBEL_ATTR_SLOW_START_ENABLED 1150014
#define VQQUOBEL_ATTR_TRANSIENT_FREQUENCY 1150015
#define VQQUOBEL_ATTR_TRANSIENT_DUTY_CYCLE 1150016
#define VQQUOBEL_ATTR_VOLTAGE_LIMIT 1150017
#define VQQUOBEL_ATTR_CURRENT_LIMIT 1150018
#define VQQUOBEL_ATTR_ACTIVE_LEVEL_SELECT 1150019
#define VQQUOBEL_ATTR_ENABLE_600W_MODE 1150020
#define VQQUOBEL_ATTR_OPERATING_RANGE 1150021
#define VQQUOBEL_ATTR_LEVEL_A 1150024
#define VQQUOBEL_ATTR_LEVEL_B 1150026

/* Values of VQQUOBEL_ATTR_OPERATING_MODE and vqQuobel_ConfigureMode. */
#define VQQUOBEL_VAL_MODE_CONSTANT_CURRENT 0
#define VQQUOBEL_VAL_MODE_CONSTANT_POWER 1
#define VQQUOBEL_VAL_MODE_CONSTANT_RESISTANCE 2
#define VQQUOBEL_VAL_MODE_CONSTANT_CONDUCTANCE 3
#define VQQUOBEL_VAL_MODE_CONSTANT_VOLTAGE 4

/* Values of VQQUOBEL_ATTR_OPERATING_RANGE and vqQuobel_ConfigureRange. */
#define VQQUOBEL_VAL_RANGE_HIGH 0
#define VQQUOBEL_VAL_RANGE_LOW 1

/* Values of VQQUOBEL_ATTR_ACTIVE_LEVEL_SELECT. */
#define VQQUOBEL_VAL_ACTIVE_LEVEL_SELECT_LEVEL_A 0
#define VQQUOBEL_VAL_ACTIVE_LEVEL_SELECT_LEVEL_B 1
#define VQQUOBEL_VAL_ACTIVE_LEVEL_SELECT_TRANSIENT 2
#define VQQUOBEL_VAL_ACTIVE_LEVEL_SELECT_EXTERNAL_VOLTAGE 3
#define VQQUOBEL_VAL_ACTIVE_LEVEL_SELECT_EXTERNAL_TTL 4

/* Statuses. */
#define VQQUOBEL_ERROR_CANNOT_RECOVER ((ViStatus)0xBFFA0000u)
#define VQQUOBEL_ERROR_INSTRUMENT_STATUS ((ViStatus)0xBFFA0001u)
#define VQQUOBEL_ERROR_CANNOT_OPEN_FILE ((ViStatus)0xBFFA0002u)
#define VQQUOBEL_ERROR_READING_FILE ((ViStatus)0xBFFA0003u)
#define VQQUOBEL_ERROR_WRITING_FILE ((ViStatus)0xBFFA0004u)
#define VQQUOBEL_ERROR_INVALID_PATHNAME ((ViStatus)0xBFFA000Bu)
#define VQQUOBEL_ERROR_INVALID_ATTRIBUTE ((ViStatus)0xBFFA000Cu)
#define VQQUOBEL_ERROR_ATTR_NOT_WRITABLE ((ViStatus)0xBFFA000Du)
#define VQQUOBEL_ERROR_ATTR_NOT_READABLE ((ViStatus)0xBFFA000Eu)
#define VQQUOBEL_ERROR_FUNCTION_NOT_SUPPORTED ((ViStatus)0xBFFA0011u)
#define VQQUOBEL_ERROR_ATTRIBUTE_NOT_SUPPORTED ((ViStatus)0xBFFA0012u)
#define VQQUOBEL_ERROR_VALUE_NOT_SUPPORTED ((ViStatus)0xBFFA0013u)
#define VQQUOBEL_ERROR_INVALID_TYPE ((ViStatus)0xBFFA0015u)
#define VQQUOBEL_ERROR_NOT_INITIALIZED ((ViStatus)0xBFFA001Du)
#define VQQUOBEL_ERROR_UNKNOWN_CHANNEL_NAME ((ViStatus)0xBFFA0020u)
#define VQQUOBEL_ERROR_TOO_MANY_OPEN_FILES ((ViStatus)0xBFFA0023u)
#define VQQUOBEL_ERROR_CHANNEL_NAME_REQUIRED ((ViStatus)0xBFFA0044u)
#define VQQUOBEL_ERROR_MISSING_OPTION_NAME ((ViStatus)0xBFFA0049u)
#define VQQUOBEL_ERROR_MISSING_OPTION_VALUE ((ViStatus)0xBFFA004Au)
#define VQQUOBEL_ERROR_BAD_OPTION_NAME ((ViStatus)0xBFFA004Bu)
#define VQQUOBEL_ERROR_BAD_OPTION_VALUE ((ViStatus)0xBFFA004Cu)
#define VQQUOBEL_ERROR_OUT_OF_MEMORY ((ViStatus)0xBFFA0056u)
#define VQQUOBEL_ERROR_OPERATION_PENDING ((ViStatus)0xBFFA0057u)
#define VQQUOBEL_ERROR_NULL_POINTER ((ViStatus)0xBFFA0058u)
#define VQQUOBEL_ERROR_UNEXPECTED_RESPONSE ((ViStatus)0xBFFA0059u)
#define VQQUOBEL_ERROR_FILE_NOT_FOUND ((ViStatus)0xBFFA005Bu)
#define VQQUOBEL_ERROR_INVALID_FILE_FORMAT ((ViStatus)0xBFFA005Cu)
#define VQQUOBEL_ERROR_STATUS_NOT_AVAILABLE ((ViStatus)0xBFFA005Du)
#define VQQUOBEL_ERROR_ID_QUERY_FAILED ((ViStatus)0xBFFA005Eu)
#define VQQUOBEL_ERROR_RESET_FAILED ((ViStatus)0xBFFA005Fu)
#define VQQUOBEL_ERROR_RESOURCE_UNKNOWN ((ViStatus)0xBFFA0060u)
#define VQQUOBEL_ERROR_ALREADY_INITIALIZED ((ViStatus)0xBFFA0061u)
#define VQQUOBEL_ERROR_CANNOT_CHANGE_SIMULATION_STATE ((ViStatus)0xBFFA0062u)
#define VQQUOBEL_ERROR_INVALID_NUMBER_OF_LEVELS_IN_SELECTOR ((ViStatus)0xBFFA0063u)
#define VQQUOBEL_ERROR_INVALID_RANGE_IN_SELECTOR ((ViStatus)0xBFFA0064u)
#define VQQUOBEL_ERROR_UNKNOWN_NAME_IN_SELECTOR ((ViStatus)0xBFFA0065u)
#define VQQUOBEL_ERROR_BADLY_FORMED_SELECTOR ((ViStatus)0xBFFA0066u)
#define VQQUOBEL_ERROR_UNKNOWN_PHYSICAL_IDENTIFIER ((ViStatus)0xBFFA0067u)
#define VQQUOBEL_ERROR_INVALID_SESSION_HANDLE ((ViStatus)0xBFFA1190u)
#define VQQUOBEL_ERROR_INVALID_VALUE ((ViStatus)0xBFFA4001u)
#define VQQUOBEL_ERROR_IO_GENERAL ((ViStatus)0xBFFA4214u)
#define VQQUOBEL_ERROR_IO_TIMEOUT ((ViStatus)0xBFFA4215u)
#define VQQUOBEL_ERROR_MODEL_NOT_SUPPORTED ((ViStatus)0xBFFA4216u)
/* A COM failure that has no IVI-C status of its own. */
#define VQQUOBEL_ERROR_UNMAPPED ((ViStatus)0x80000000u)

#define VQQUOBEL_WARN_NSUP_ID_QUERY ((ViStatus)0x3FFA0065)
#define VQQUOBEL_WARN_NSUP_RESET ((ViStatus)0x3FFA0066)
#define VQQUOBEL_WARN_NSUP_SELF_TEST ((ViStatus)0x3FFA0067)
#define VQQUOBEL_WARN_NSUP_ERROR_QUERY ((ViStatus)0x3FFA0068)
#define VQQUOBEL_WARN_NSUP_REV_QUERY ((ViStatus)0x3FFA0069)

/* Life cycle. init is InitWithOptions with an empty option string. */
VQQUOBEL_API ViStatus vqQuobel_init(ViConstRsrc ResourceName, ViBoolean IdQuery, ViBoolean Reset, ViSession* Vi);
VQQUOBEL_API ViStatus vqQuobel_InitWithOptions(ViConstRsrc ResourceName, ViBoolean IdQuery, ViBoolean Reset,
                                               ViConstString OptionString, ViSession* Vi);
VQQUOBEL_API ViStatus vqQuobel_close(ViSession Vi);

/* Session lock and error; these touch no driver. */
VQQUOBEL_API ViStatus vqQuobel_LockSession(ViSession Vi, ViBoolean* CallerHasLock);
VQQUOBEL_API ViStatus vqQuobel_UnlockSession(ViSession Vi, ViBoolean* CallerHasLock);
/* Returns and then clears the session's error (Vi 0: the calling thread's). A
   call that delivers only part of the text, or none, leaves it in place. */
VQQUOBEL_API ViStatus vqQuobel_GetError(ViSession Vi, ViStatus* ErrorCode, ViInt32 BufferSize,
                                        ViChar Description[]);
VQQUOBEL_API ViStatus vqQuobel_ClearError(ViSession Vi);

/* Utility. */
VQQUOBEL_API ViStatus vqQuobel_reset(ViSession Vi);
VQQUOBEL_API ViStatus vqQuobel_ResetWithDefaults(ViSession Vi);
VQQUOBEL_API ViStatus vqQuobel_Disable(ViSession Vi);
VQQUOBEL_API ViStatus vqQuobel_self_test(ViSession Vi, ViInt16* TestResult, ViChar TestMessage[]);
VQQUOBEL_API ViStatus vqQuobel_error_query(ViSession Vi, ViInt32* ErrorCode, ViChar ErrorMessage[]);
VQQUOBEL_API ViStatus vqQuobel_revision_query(ViSession Vi, ViChar DriverRev[], ViChar InstrRev[]);
/* The text of a status; Vi is not used. */
VQQUOBEL_API ViStatus vqQuobel_error_message(ViSession Vi, ViStatus ErrorCode, ViChar ErrorMessage[]);

/* Driver operation. */
VQQUOBEL_API ViStatus vqQuobel_InvalidateAllAttributes(ViSession Vi);
VQQUOBEL_API ViStatus vqQuobel_ClearInterchangeWarnings(ViSession Vi);
VQQUOBEL_API ViStatus vqQuobel_ResetInterchangeCheck(ViSession Vi);
VQQUOBEL_API ViStatus vqQuobel_GetNextInterchangeWarning(ViSession Vi, ViInt32 BufferSize, ViChar Warning[]);
VQQUOBEL_API ViStatus vqQuobel_GetNextCoercionRecord(ViSession Vi, ViInt32 BufferSize, ViChar Record[]);

/* Model. */
VQQUOBEL_API ViStatus vqQuobel_ConfigureMode(ViSession Vi, ViInt32 Mode);
VQQUOBEL_API ViStatus vqQuobel_QueryMode(ViSession Vi, ViInt32* Val);
VQQUOBEL_API ViStatus vqQuobel_ConfigureRange(ViSession Vi, ViInt32 Range);
VQQUOBEL_API ViStatus vqQuobel_QueryRange(ViSession Vi, ViInt32* Val);
VQQUOBEL_API ViStatus vqQuobel_ConfigureSlewRate(ViSession Vi, ViReal64 SlewRate);
VQQUOBEL_API ViStatus vqQuobel_QuerySlewRate(ViSession Vi, ViReal64* Val);
VQQUOBEL_API ViStatus vqQuobel_MeasureVoltage(ViSession Vi, ViReal64* Val);
VQQUOBEL_API ViStatus vqQuobel_MeasureCurrent(ViSession Vi, ViReal64* Val);
VQQUOBEL_API ViStatus vqQuobel_QueryInputTripRegister(ViSession Vi, ViInt16* Val);
VQQUOBEL_API ViStatus vqQuobel_QueryInputStateRegister(ViSession Vi, ViInt16* Val);

/* Attributes by identifier. RepCapIdentifier is not used: the driver has no
   repeated capabilities. */
VQQUOBEL_API ViStatus vqQuobel_GetAttributeViInt32(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                                   ViInt32* AttributeValue);
VQQUOBEL_API ViStatus vqQuobel_GetAttributeViReal64(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                                    ViReal64* AttributeValue);
VQQUOBEL_API ViStatus vqQuobel_GetAttributeViBoolean(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                                     ViBoolean* AttributeValue);
VQQUOBEL_API ViStatus vqQuobel_GetAttributeViSession(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                                     ViSession* AttributeValue);
VQQUOBEL_API ViStatus vqQuobel_GetAttributeViString(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                                    ViInt32 BufferSize, ViChar AttributeValue[]);
VQQUOBEL_API ViStatus vqQuobel_SetAttributeViInt32(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                                   ViInt32 AttributeValue);
VQQUOBEL_API ViStatus vqQuobel_SetAttributeViReal64(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                                    ViReal64 AttributeValue);
VQQUOBEL_API ViStatus vqQuobel_SetAttributeViBoolean(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                                     ViBoolean AttributeValue);
VQQUOBEL_API ViStatus vqQuobel_SetAttributeViSession(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                                     ViSession AttributeValue);
VQQUOBEL_API ViStatus vqQuobel_SetAttributeViString(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                                    ViConstString AttributeValue);

#ifdef __cplusplus
}
#endif

#endif
