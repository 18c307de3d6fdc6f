#include "contracts/call_context.h"

namespace {

// "get_LevelA" and "put_LevelA" both display as "LevelA"; the prefix counts
// only at the start and only in that exact case.
std::wstring_view MemberName(std::wstring_view method) {
  if (method.size() >= 4 && (method.substr(0, 4) == L"get_" || method.substr(0, 4) == L"put_")) {
    return method.substr(4);
  }
  return method;
}

}  // namespace

CMethodDescriptor::CMethodDescriptor(const IID& iid, std::wstring interface_name, std::wstring method_name)
    : iid_(iid), interface_name_(std::move(interface_name)), method_name_(std::move(method_name)) {
  display_name_ = interface_name_ + L"." + std::wstring(MemberName(method_name_));
}
