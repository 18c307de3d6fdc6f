// The properties of IQuobel as one table: cache key, instrument commands,
// reply format, range, simulated default and which frame steps apply.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

#include "driver/method_table.h"
#include "driver/quobel_property_list.h"
#include "platform/com_types.h"
#include "quobel_enums.h"

enum class QuobelProperty {
#define QUOBEL_PROPERTY_ENUMERATOR(Name, Type, Hooks, ...) Name,
  QUOBEL_PROPERTIES(QUOBEL_PROPERTY_ENUMERATOR)
#undef QUOBEL_PROPERTY_ENUMERATOR
};

inline constexpr size_t kPropertyCount = 0
#define QUOBEL_PROPERTY_COUNT(Name, Type, Hooks, ...) +1
    QUOBEL_PROPERTIES(QUOBEL_PROPERTY_COUNT)
#undef QUOBEL_PROPERTY_COUNT
    ;

// The value type of each property, as its COM methods take it, and what its
// 16-bit values mean by its rows in the method list.
template <QuobelProperty P>
struct PropertyValue;
#define QUOBEL_PROPERTY_VALUE(Name, Type, Hooks, ...)                                           \
  template <>                                                                                   \
  struct PropertyValue<QuobelProperty::Name> {                                                  \
    using type = Type;                                                                          \
    static constexpr Int16Meaning kInt16Meaning = Int16MeaningOf(MethodId::IQuobel_get_##Name); \
  };
QUOBEL_PROPERTIES(QUOBEL_PROPERTY_VALUE)
#undef QUOBEL_PROPERTY_VALUE
template <QuobelProperty P>
using PropertyValueType = typename PropertyValue<P>::type;

// What the attribute cache holds for a property: a boolean as bool, so that
// its entry is never taken for a 16-bit integer's and compares by truth;
// every other value as its COM type.
template <QuobelProperty P>
using PropertyCacheType =
    std::conditional_t<PropertyValue<P>::kInt16Meaning == Int16Meaning::kBoolean, bool, PropertyValueType<P>>;

// A property as a value whose type names it, for the frames that choose
// types by property.
template <QuobelProperty P>
using PropertyConstant = std::integral_constant<QuobelProperty, P>;

struct CPropertyRow {
  QuobelProperty property;      // the row's own property: rows stand in list order
  const wchar_t* key;           // cache key, the property's display name
  const wchar_t* get_command = nullptr;   // null: the property never reads the instrument
  const wchar_t* reply_format = nullptr;  // null: the hook reads the reply itself
  const wchar_t* put_command = nullptr;
  bool uses_cache = false;          // the cache short-cut and update of the entry
  // Kept by the driver alone: nothing is formatted, sent or simulated, and a
  // value outside accepted_values is refused before the hook.
  bool cache_only = false;
  std::span<const LONG> accepted_values = {};
  bool simulates_in_entry = true;   // false: the hooks simulate, after formatting
  bool invalidates_levels = false;  // a change resets both levels on the instrument
  bool is_enumeration = false;      // written through the enumeration formatter
  bool ranged = false;              // checked against [minimum, maximum] while RangeCheck is on
  double minimum = 0;
  double maximum = 0;
  double simulated_default = 0;     // the simulated answer while the entry is invalid
};

const CPropertyRow& PropertyRow(QuobelProperty property);
inline const wchar_t* CacheKey(QuobelProperty property) { return PropertyRow(property).key; }

// Whether the value lies inside the range; NaN and infinities never do.
bool InRange(const CPropertyRow& row, double value);
// Whether a cache-only property accepts the value.
bool IsAccepted(const CPropertyRow& row, LONG value);
