/* The model's functions and attributes through the C interface, answered
   by the simulated instrument. */
#include "c_test_support.h"

/* Out-values are preset away from the answers. The simulated instrument reports constant-current
   mode, high range, a slew rate of 10000, 10 volts, 8 amperes and both registers at 0. */
static void queries_give_the_simulated_answers(void) {
  const ViSession vi = ct_open_simulated();
  ViInt32 number = 7;
  ViReal64 real = 0.0;
  ViInt16 reg = 7;
  CT_CHECK_STATUS(vqQuobel_QueryMode(vi, &number), 0);
  CT_CHECK(number == VQQUOBEL_VAL_MODE_CONSTANT_CURRENT);
  /* Preset again, since the previous query left the expected mode here. */
  number = 7;
  CT_CHECK_STATUS(vqQuobel_QueryRange(vi, &number), 0);
  CT_CHECK(number == VQQUOBEL_VAL_RANGE_HIGH);
  CT_CHECK_STATUS(vqQuobel_QuerySlewRate(vi, &real), 0);
  /* The float answers are compared exactly because they are expected to come back as these very
     literals. */
  CT_CHECK(real == 10000.0);
  CT_CHECK_STATUS(vqQuobel_MeasureVoltage(vi, &real), 0);
  CT_CHECK(real == 10.0);
  CT_CHECK_STATUS(vqQuobel_MeasureCurrent(vi, &real), 0);
  CT_CHECK(real == 8.0);
  CT_CHECK_STATUS(vqQuobel_QueryInputTripRegister(vi, &reg), 0);
  CT_CHECK(reg == 0);
  reg = 7;
  CT_CHECK_STATUS(vqQuobel_QueryInputStateRegister(vi, &reg), 0);
  CT_CHECK(reg == 0);
  vqQuobel_close(vi);
}

/* Only the mode is read back. Range and slew rate are checked by their status alone. */
static void configure_functions_reach_the_model(void) {
  const ViSession vi = ct_open_simulated();
  ViInt32 mode = 0;
  CT_CHECK_STATUS(vqQuobel_ConfigureSlewRate(vi, 2.5), 0);
  CT_CHECK_STATUS(vqQuobel_ConfigureRange(vi, VQQUOBEL_VAL_RANGE_LOW), 0);
  CT_CHECK_STATUS(vqQuobel_ConfigureMode(vi, VQQUOBEL_VAL_MODE_CONSTANT_RESISTANCE), 0);
  CT_CHECK_STATUS(vqQuobel_QueryMode(vi, &mode), 0);
  CT_CHECK(mode == VQQUOBEL_VAL_MODE_CONSTANT_RESISTANCE);
  /* A value without a command word: the driver's range refusal and text. */
  CT_CHECK_STATUS(vqQuobel_ConfigureMode(vi, 7), VQQUOBEL_ERROR_INVALID_VALUE);
  /* The text carries the refused value 7, the method and the parameter name nVal. */
  CT_CHECK_ERROR(vi, VQQUOBEL_ERROR_INVALID_VALUE,
                 "Quobel: Invalid value (7) for method ConfigureMode, parameter nVal.");
  vqQuobel_close(vi);
}

static void model_attributes_through_the_accessors(void) {
  const ViSession vi = ct_open_simulated();
  ViReal64 real = 0.0;
  ViInt32 number = 0;
  /* 7 is neither VI_TRUE nor VI_FALSE, so the check only passes if the read wrote the flag. */
  ViBoolean flag = 7;
  CT_CHECK_STATUS(vqQuobel_GetAttributeViReal64(vi, "", VQQUOBEL_ATTR_TRANSIENT_FREQUENCY, &real), 0);
  CT_CHECK(real == 0.01);
  /* A write followed by a read shows the value is kept at 12.5. */
  CT_CHECK_STATUS(vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, 12.5), 0);
  CT_CHECK_STATUS(vqQuobel_GetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, &real), 0);
  CT_CHECK(real == 12.5);
  CT_CHECK_STATUS(vqQuobel_SetAttributeViInt32(vi, "", VQQUOBEL_ATTR_ACTIVE_LEVEL_SELECT,
                                               VQQUOBEL_VAL_ACTIVE_LEVEL_SELECT_EXTERNAL_TTL),
                  0);
  CT_CHECK_STATUS(vqQuobel_GetAttributeViInt32(vi, "", VQQUOBEL_ATTR_ACTIVE_LEVEL_SELECT, &number), 0);
  CT_CHECK(number == VQQUOBEL_VAL_ACTIVE_LEVEL_SELECT_EXTERNAL_TTL);
  CT_CHECK_STATUS(vqQuobel_GetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_ENABLE_600W_MODE, &flag), 0);
  CT_CHECK(flag == VI_TRUE);

  /* A range check keeps the old value and names the property. */
  CT_CHECK_STATUS(vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_TRANSIENT_DUTY_CYCLE, 99.5),
                  VQQUOBEL_ERROR_INVALID_VALUE);
  /* The refusal names the property's put_ method and its parameter val. */
  CT_CHECK_ERROR(vi, VQQUOBEL_ERROR_INVALID_VALUE,
                 "Quobel: Invalid value (99.5) for method put_TransientDutyCycle, parameter val.");
  CT_CHECK_STATUS(vqQuobel_GetAttributeViReal64(vi, "", VQQUOBEL_ATTR_TRANSIENT_DUTY_CYCLE, &real), 0);
  /* The refused write left the previous duty cycle of 1.0 in place. */
  CT_CHECK(real == 1.0);
  vqQuobel_close(vi);
}

void ct_model_tests(void) {
  queries_give_the_simulated_answers();
  configure_functions_reach_the_model();
  model_attributes_through_the_accessors();
}
