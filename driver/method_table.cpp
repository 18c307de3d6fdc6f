#include "driver/method_table.h"

#include <vector>

#include "quobel_interfaces.h"

namespace {

struct MethodRow {
  const IID* iid;
  const wchar_t* interface_name;
  const wchar_t* method_name;
  bool needs_initialization;
};

constexpr MethodRow kRows[] = {
#define QUOBEL_METHOD_ROW(iface, method, init) {&iface::kIid, L## #iface, L## #method, init},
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
