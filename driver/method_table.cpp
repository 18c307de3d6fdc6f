#include "driver/method_table.h"

#include <type_traits>
#include <vector>

#include "quobel_interfaces.h"

namespace {

// Whether a signature takes or hands out a 16-bit value.
template <class Method>
struct TakesInt16;
template <class C, class... Args>
struct TakesInt16<HRESULT (C::*)(Args...)> {
  static constexpr bool value = (kIsInt16<std::remove_pointer_t<Args>> || ...);
};

// A method with a 16-bit parameter names its meaning, and only such a method
// does: a new member cannot leave a boolean to be taken for a number.
#define QUOBEL_INT16_NAMED(iface, method, init, int16)                                             \
  static_assert(TakesInt16<decltype(&iface::method)>::value ==                                     \
                    (Int16MeaningOf(MethodId::iface##_##method) != Int16Meaning::kNone),           \
                #iface "::" #method ": the int16 column names VARIANT_BOOL or SHORT exactly when " \
                "the method has a 16-bit parameter");
QUOBEL_COM_METHODS(QUOBEL_INT16_NAMED)
#undef QUOBEL_INT16_NAMED

struct MethodRow {
  const IID* iid;
  const wchar_t* interface_name;
  const wchar_t* method_name;
  bool needs_initialization;
};

constexpr MethodRow kRows[] = {
#define QUOBEL_METHOD_ROW(iface, method, init, int16) {&iface::kIid, L## #iface, L## #method, init},
    QUOBEL_COM_METHODS(QUOBEL_METHOD_ROW)
#undef QUOBEL_METHOD_ROW
};
static_assert(std::size(kRows) == static_cast<size_t>(kMethodCount));

const std::vector<CMethodDescriptor>& Descriptors() {
  // A function-local static: built once, and a concurrent first call waits.
  static const std::vector<CMethodDescriptor> descriptors = [] {
    std::vector<CMethodDescriptor> all;
    all.reserve(std::size(kRows));
    for (const MethodRow& row : kRows) all.emplace_back(*row.iid, row.interface_name, row.method_name);
    return all;
  }();
  return descriptors;
}

}  // namespace

const CMethodDescriptor& Descriptor(MethodId id) { return Descriptors()[static_cast<size_t>(id)]; }

bool NeedsInitialization(MethodId id) { return kRows[static_cast<size_t>(id)].needs_initialization; }
