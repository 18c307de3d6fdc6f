// The one list of the ten model methods of IQuobel, in the order of their rows
// in the method table, of their rows of named fields (quobel_methods.cpp) and
// of QuobelMethod. The enum, the interface faces, the hook declarations, the
// plain hooks and the method-table rows all expand it.
//
// X(Name, Direction, Type, Parameter, Hooks, ...): Direction is In for a
// method that takes one value (Type Parameter) and sends it, Out for a query
// that hands one out (Type* Parameter). Type is spelled as the interface
// declares it, which gives the meaning of a 16-bit value (int16_meaning.h).
// Hooks is Plain when the hook only sends the row's command or queries with
// the row's reply format (answering the row's simulated answer while
// simulating), Own when the model writes it itself. The trailing arguments are
// passed on to X unchanged.
#pragma once

#define QUOBEL_MODEL_METHODS(X, ...)                              \
  X(ConfigureMode, In, QuobelModeEnum, Mode, Own, __VA_ARGS__)    \
  X(QueryMode, Out, QuobelModeEnum, Val, Own, __VA_ARGS__)        \
  X(MeasureVoltage, Out, double, Val, Plain, __VA_ARGS__)         \
  X(MeasureCurrent, Out, double, Val, Plain, __VA_ARGS__)         \
  X(ConfigureSlewRate, In, double, SlewRate, Plain, __VA_ARGS__)  \
  X(QuerySlewRate, Out, double, Val, Plain, __VA_ARGS__)          \
  X(ConfigureRange, In, QuobelRangeEnum, Range, Own, __VA_ARGS__) \
  X(QueryRange, Out, QuobelRangeEnum, Val, Own, __VA_ARGS__)      \
  X(QueryInputTripRegister, Out, SHORT, Val, Plain, __VA_ARGS__)  \
  X(QueryInputStateRegister, Out, SHORT, Val, Plain, __VA_ARGS__)
