#include "driver/entry_trace.h"

#include <iterator>

#include "quobel_interfaces.h"

namespace {

// The VARIANT types of a method's out-parameters, in parameter order.
struct OutTypeList {
  VARTYPE types[2];
  size_t count;
};

// The type of a value that an out-parameter points at; a 16-bit one has the
// meaning that the method's row gives.
template <class T>
constexpr VARTYPE OutValueType(Int16Meaning meaning) {
  if constexpr (std::is_enum_v<T> || std::is_same_v<T, LONG>) {
    return VT_I4;
  } else if constexpr (std::is_same_v<T, BSTR>) {
    return VT_BSTR;
  } else if constexpr (kIsInt16<T>) {
    return meaning == Int16Meaning::kBoolean ? VT_BOOL : VT_I2;
  } else if constexpr (std::is_same_v<T, double>) {
    return VT_R8;
  } else {
    static_assert(std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>, "an out type the trace does not know");
    return VT_UNKNOWN;
  }
}

// Every pointer parameter but a BSTR (a string in) is an out-parameter.
template <class Method>
struct OutTypesOf;
template <class C, class... Args>
struct OutTypesOf<HRESULT (C::*)(Args...)> {
  static constexpr OutTypeList List([[maybe_unused]] Int16Meaning meaning) {
    OutTypeList list{};
    (Add<Args>(&list, meaning), ...);
    return list;
  }
  template <class A>
  static constexpr void Add(OutTypeList* list, Int16Meaning meaning) {
    if constexpr (std::is_pointer_v<A> && !std::is_same_v<A, BSTR>) {
      list->types[list->count++] = OutValueType<std::remove_pointer_t<A>>(meaning);
    }
  }
};

constexpr OutTypeList kOutTypes[] = {
#define QUOBEL_OUT_TYPES(iface, method, init, int16) \
  OutTypesOf<decltype(&iface::method)>::List(Int16MeaningOf(MethodId::iface##_##method)),
    QUOBEL_COM_METHODS(QUOBEL_OUT_TYPES)
#undef QUOBEL_OUT_TYPES
};
static_assert(std::size(kOutTypes) == static_cast<size_t>(kMethodCount));

}  // namespace

void AddOutRecords(CMethodTrace& trace, MethodId id, OutParams outs) noexcept {
  const OutTypeList& list = kOutTypes[static_cast<size_t>(id)];
  size_t index = 0;
  for (const OutParam& out : outs) {
    if (index == list.count) break;
    trace.AddParameter(TraceReference(out.name, list.types[index++], out.ptr, TraceDirection::Out));
  }
}
