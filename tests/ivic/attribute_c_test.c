/* The attribute map: each identifier's type and access, the order of the
   accessor's refusals, null value pointers, and identity answered without a
   session. */
#include <string.h>

#include "c_test_support.h"

/* Type tags that get_as and set_as switch on; a tag with no case of its own, such as 5, reaches
   the ViSession accessor through their default branch. */
#define T_INT32 1
#define T_REAL64 3
#define T_BOOLEAN 4
#define T_STRING 6

/* Short names for the three statuses that the tables and loops below expect. */
#define INVALID_TYPE VQQUOBEL_ERROR_INVALID_TYPE
#define READ_ONLY VQQUOBEL_ERROR_ATTR_NOT_WRITABLE
#define UNKNOWN_ATTRIBUTE VQQUOBEL_ERROR_INVALID_ATTRIBUTE

/* Checked only after the mismatched getter; the detail left by the mismatched setter is never
   read. */
static const char kWrongType[] = "Wrong attribute accessor invoked for attribute type.";

/* One row per known attribute; line holds __LINE__ so a failed check can name the row through
   ct_row. */
static const struct attribute_row {
  int line;
  ViAttr id;
  /* The only accessor type that may succeed for this identifier; every other tag must give
     INVALID_TYPE. */
  int type;
  /* Chooses whether writing back the value read must succeed or give READ_ONLY. */
  int writable;
} kAttributes[] = {
    {__LINE__, VQQUOBEL_ATTR_RANGE_CHECK, T_BOOLEAN, 1},
    {__LINE__, VQQUOBEL_ATTR_QUERY_INSTRUMENT_STATUS, T_BOOLEAN, 1},
    {__LINE__, VQQUOBEL_ATTR_CACHE, T_BOOLEAN, 1},
    {__LINE__, VQQUOBEL_ATTR_SIMULATE, T_BOOLEAN, 1},
    {__LINE__, VQQUOBEL_ATTR_RECORD_COERCIONS, T_BOOLEAN, 1},
    {__LINE__, VQQUOBEL_ATTR_DRIVER_SETUP, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_INTERCHANGE_CHECK, T_BOOLEAN, 1},
    {__LINE__, VQQUOBEL_ATTR_SPECIFIC_DRIVER_PREFIX, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_IO_RESOURCE_DESCRIPTOR, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_LOGICAL_NAME, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_SUPPORTED_INSTRUMENT_MODELS, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_GROUP_CAPABILITIES, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_INSTRUMENT_FIRMWARE_REVISION, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_INSTRUMENT_MANUFACTURER, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_INSTRUMENT_MODEL, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_SPECIFIC_DRIVER_VENDOR, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_SPECIFIC_DRIVER_DESCRIPTION, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION, T_INT32, 0},
    {__LINE__, VQQUOBEL_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MINOR_VERSION, T_INT32, 0},
    {__LINE__, VQQUOBEL_ATTR_SPECIFIC_DRIVER_REVISION, T_STRING, 0},
    {__LINE__, VQQUOBEL_ATTR_INPUT_ENABLED, T_BOOLEAN, 1},
    {__LINE__, VQQUOBEL_ATTR_OPERATING_MODE, T_INT32, 1},
    {__LINE__, VQQUOBEL_ATTR_DROPOUT_VOLTAGE, T_REAL64, 1},
    {__LINE__, VQQUOBEL_ATTR_SLOW_START_ENABLED, T_BOOLEAN, 1},
    {__LINE__, VQQUOBEL_ATTR_TRANSIENT_FREQUENCY, T_REAL64, 1},
    {__LINE__, VQQUOBEL_ATTR_TRANSIENT_DUTY_CYCLE, T_REAL64, 1},
    {__LINE__, VQQUOBEL_ATTR_VOLTAGE_LIMIT, T_REAL64, 1},
    {__LINE__, VQQUOBEL_ATTR_CURRENT_LIMIT, T_REAL64, 1},
    {__LINE__, VQQUOBEL_ATTR_ACTIVE_LEVEL_SELECT, T_INT32, 1},
    {__LINE__, VQQUOBEL_ATTR_ENABLE_600W_MODE, T_BOOLEAN, 1},
    {__LINE__, VQQUOBEL_ATTR_OPERATING_RANGE, T_INT32, 1},
    {__LINE__, VQQUOBEL_ATTR_LEVEL_A, T_REAL64, 1},
    {__LINE__, VQQUOBEL_ATTR_LEVEL_B, T_REAL64, 1},
};

/* The value read, kept to be written back. */
typedef struct {
  /* Holds one field per accessor type, so a value read with any tag can be written back with the
     same tag. */
  ViInt32 int32;
  ViReal64 real64;
  ViBoolean boolean;
  ViSession session;
  ViChar text[256];
} any_value;

/* The string getter is given the full 256-byte buffer size, so any string attribute up to that
   length fits. */
static ViStatus get_as(ViSession vi, ViAttr id, int type, any_value* v) {
  switch (type) {
    case T_INT32:
      return vqQuobel_GetAttributeViInt32(vi, "", id, &v->int32);
    case T_REAL64:
      return vqQuobel_GetAttributeViReal64(vi, "", id, &v->real64);
    case T_BOOLEAN:
      return vqQuobel_GetAttributeViBoolean(vi, "", id, &v->boolean);
    case T_STRING:
      return vqQuobel_GetAttributeViString(vi, "", id, sizeof v->text, v->text);
    default:
      return vqQuobel_GetAttributeViSession(vi, "", id, &v->session);
  }
}

/* Writes back exactly what get_as read, so a writable attribute is set to its own current value
   and keeps its state. */
static ViStatus set_as(ViSession vi, ViAttr id, int type, const any_value* v) {
  switch (type) {
    case T_INT32:
      return vqQuobel_SetAttributeViInt32(vi, "", id, v->int32);
    case T_REAL64:
      return vqQuobel_SetAttributeViReal64(vi, "", id, v->real64);
    case T_BOOLEAN:
      return vqQuobel_SetAttributeViBoolean(vi, "", id, v->boolean);
    case T_STRING:
      return vqQuobel_SetAttributeViString(vi, "", id, v->text);
    default:
      return vqQuobel_SetAttributeViSession(vi, "", id, v->session);
  }
}

/* Besides the five named tags, kTypes includes 5 so that the ViSession accessor is also shown to
   refuse every attribute in the map. */
static void every_attribute_has_its_type_and_access(void) {
  static const int kTypes[] = {T_INT32, T_REAL64, T_BOOLEAN, 5, T_STRING};
  const ViSession vi = ct_open_simulated();
  size_t i, t;
  for (i = 0; i < sizeof kAttributes / sizeof kAttributes[0]; ++i) {
    const struct attribute_row* row = &kAttributes[i];
    any_value value;
    /* Zeroing gives the mismatched reads and writes below defined inputs, and leaves the string
       empty if a read fails. */
    memset(&value, 0, sizeof value);
    /* From here a failed check also prints this row's source line. */
    ct_row = row->line;
    CT_CHECK_STATUS(get_as(vi, row->id, row->type, &value), 0);
    CT_CHECK_STATUS(set_as(vi, row->id, row->type, &value), row->writable ? 0 : READ_ONLY);
    /* Only read-only rows leave a read-only error to check; a successful write leaves none. */
    if (!row->writable) CT_CHECK_ERROR(vi, READ_ONLY, "Attribute is read-only.");
    for (t = 0; t < sizeof kTypes / sizeof kTypes[0]; ++t) {
      if (kTypes[t] == row->type) continue;
      CT_CHECK_STATUS(get_as(vi, row->id, kTypes[t], &value), INVALID_TYPE);
      CT_CHECK_ERROR(vi, INVALID_TYPE, kWrongType);
      /* Read-only rows also get INVALID_TYPE here rather than READ_ONLY, which shows the type is
         checked before writability. */
      CT_CHECK_STATUS(set_as(vi, row->id, kTypes[t], &value), INVALID_TYPE);
    }
  }
  /* Cleared so that later failures outside the table print no stale row line. */
  ct_row = 0;
  vqQuobel_close(vi);
}

static void unknown_identifiers_are_refused_by_every_accessor(void) {
  /* Identifiers missing from the map, including 0 and the largest ViAttr. */
  static const ViAttr kUnknown[] = {0, 1050001, 1050008, 1150002, 1150099, 0xFFFFFFFFu};
  const ViSession vi = ct_open_simulated();
  size_t i;
  int type;
  for (i = 0; i < sizeof kUnknown / sizeof kUnknown[0]; ++i) {
    for (type = 1; type <= 6; ++type) {
      any_value value;
      memset(&value, 0, sizeof value);
      /* Tag 2 has no accessor and is skipped; tag 5 goes to the ViSession accessor through the
         default branch. */
      if (type == 2) continue;
      /* An unknown identifier outranks any type mismatch, so every accessor gives
         UNKNOWN_ATTRIBUTE rather than INVALID_TYPE. */
      CT_CHECK_STATUS(get_as(vi, kUnknown[i], type, &value), UNKNOWN_ATTRIBUTE);
      CT_CHECK_ERROR(vi, UNKNOWN_ATTRIBUTE, "Attribute ID not recognized.");
      CT_CHECK_STATUS(set_as(vi, kUnknown[i], type, &value), UNKNOWN_ATTRIBUTE);
    }
  }
  /* The lookup comes before the session is looked at. */
  CT_CHECK_STATUS(vqQuobel_SetAttributeViString(0x7FFFFFF0u, "", 1050001, "x"), UNKNOWN_ATTRIBUTE);
  /* With a handle this test never opened, a known read-only name still gets READ_ONLY, so access
     is decided from the map before the handle matters. */
  CT_CHECK_STATUS(vqQuobel_SetAttributeViString(0x7FFFFFF0u, "", VQQUOBEL_ATTR_LOGICAL_NAME, "x"), READ_ONLY);
  vqQuobel_close(vi);
}

/* Only the Int32, Real64 and Boolean getters take a plain value pointer; string and any other rows
   are skipped by the continue. */
static void value_getters_refuse_a_null_pointer_before_the_driver(void) {
  const ViSession vi = ct_open_simulated();
  size_t i;
  for (i = 0; i < sizeof kAttributes / sizeof kAttributes[0]; ++i) {
    const struct attribute_row* row = &kAttributes[i];
    ViStatus status = 0;
    ct_row = row->line;
    switch (row->type) {
      case T_INT32:
        status = vqQuobel_GetAttributeViInt32(vi, "", row->id, NULL);
        break;
      case T_REAL64:
        status = vqQuobel_GetAttributeViReal64(vi, "", row->id, NULL);
        break;
      case T_BOOLEAN:
        status = vqQuobel_GetAttributeViBoolean(vi, "", row->id, NULL);
        break;
      default:
        continue;
    }
    CT_CHECK_STATUS(status, VQQUOBEL_ERROR_NULL_POINTER);
    CT_CHECK_ERROR(vi, VQQUOBEL_ERROR_NULL_POINTER, "Parameter AttributeValue is VI_NULL.");
  }
  ct_row = 0;
  /* vi is closed here, yet the call below still gets the null-pointer status, so the pointer is
     checked before the handle. */
  vqQuobel_close(vi);
  /* The session is not needed to refuse it. */
  CT_CHECK_STATUS(vqQuobel_GetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_CACHE, NULL), VQQUOBEL_ERROR_NULL_POINTER);
}

static void identity_answers_on_session_zero(void) {
  ViChar text[256] = "";
  /* Seeded with 7 so the check below proves that the getter really wrote 0. */
  ViInt32 major = 7;
  CT_CHECK_STATUS(vqQuobel_GetAttributeViString(0, "", VQQUOBEL_ATTR_SPECIFIC_DRIVER_DESCRIPTION, 256, text), 0);
  CT_CHECK_TEXT(text, "IVI Driver for Quobel");
  CT_CHECK_STATUS(vqQuobel_GetAttributeViString(0, "", VQQUOBEL_ATTR_SPECIFIC_DRIVER_REVISION, 256, text), 0);
  CT_CHECK_TEXT(text, "1.0.0.0");
  CT_CHECK_STATUS(vqQuobel_GetAttributeViString(0, "", VQQUOBEL_ATTR_SUPPORTED_INSTRUMENT_MODELS, 256, text), 0);
  CT_CHECK_TEXT(text, "QuobelP");
  CT_CHECK_STATUS(vqQuobel_GetAttributeViInt32(0, "", VQQUOBEL_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION, &major),
                  0);
  CT_CHECK(major == 0);
  /* Group capabilities need an initialised driver. */
  CT_CHECK_STATUS(vqQuobel_GetAttributeViString(0, "", VQQUOBEL_ATTR_GROUP_CAPABILITIES, 256, text),
                  VQQUOBEL_ERROR_NOT_INITIALIZED);
  /* The error for session 0 is read back with handle 0 as well, so these identity calls report it
     there. */
  CT_CHECK_ERROR(0, VQQUOBEL_ERROR_NOT_INITIALIZED, "Quobel: A connection to the instrument has not been established.");
  /* Only the identity entries marked so answer without a session. */
  CT_CHECK_STATUS(vqQuobel_GetAttributeViString(0, "", VQQUOBEL_ATTR_INSTRUMENT_MODEL, 256, text),
                  VQQUOBEL_ERROR_INVALID_SESSION_HANDLE);
}

static void flags_convert_both_ways(void) {
  const ViSession vi = ct_open_simulated();
  /* 7 is neither VI_TRUE nor VI_FALSE, so each check shows that the getter overwrote it. */
  ViBoolean value = 7;
  /* Any bit of the 16 makes a true value; a read gives exactly 1 or 0. */
  CT_CHECK_STATUS(vqQuobel_SetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_RECORD_COERCIONS, 0x0100), 0);
  CT_CHECK_STATUS(vqQuobel_GetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_RECORD_COERCIONS, &value), 0);
  CT_CHECK(value == VI_TRUE);
  CT_CHECK_STATUS(vqQuobel_SetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_RECORD_COERCIONS, VI_FALSE), 0);
  CT_CHECK_STATUS(vqQuobel_GetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_RECORD_COERCIONS, &value), 0);
  CT_CHECK(value == VI_FALSE);
  /* Interchange checking is refused, and stays off. */
  CT_CHECK_STATUS(vqQuobel_SetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_INTERCHANGE_CHECK, VI_TRUE),
                  VQQUOBEL_ERROR_VALUE_NOT_SUPPORTED);
  /* The read still succeeds after the refused write and shows that the value stayed false. */
  CT_CHECK_STATUS(vqQuobel_GetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_INTERCHANGE_CHECK, &value), 0);
  CT_CHECK(value == VI_FALSE);
  vqQuobel_close(vi);
}

/* Each group that needs a session opens and closes its own simulated one; the identity group uses
   only session 0. */
void ct_attribute_tests(void) {
  every_attribute_has_its_type_and_access();
  unknown_identifiers_are_refused_by_every_accessor();
  value_getters_refuse_a_null_pointer_before_the_driver();
  identity_answers_on_session_zero();
  flags_convert_both_ways();
}
