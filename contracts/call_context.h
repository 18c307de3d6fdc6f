// The call context: which COM method is in progress on a driver object. Every
// COM entry pushes its static descriptor; the error reporter and the
// enumeration formatter read the top.
#pragma once

#include <string>

#include "platform/guid.h"

class CMethodDescriptor {
 public:
  CMethodDescriptor(const IID& iid, std::wstring interface_name, std::wstring method_name);

  const IID& InterfaceId() const { return iid_; }
  const std::wstring& InterfaceName() const { return interface_name_; }
  // The COM name, with the "get_"/"put_" prefix of a property accessor.
  const std::wstring& MethodName() const { return method_name_; }
  // "Interface.Member", the prefix removed: also the member's cache key.
  const std::wstring& DisplayName() const { return display_name_; }

 private:
  IID iid_;
  std::wstring interface_name_;
  std::wstring method_name_;
  std::wstring display_name_;
};

struct ICallContextProvider {
  // The descriptor on top of the stack. Throws HResultError(E_FAIL) when no call
  // is in progress.
  virtual const CMethodDescriptor& GetCallContext() = 0;
  // The same, or null when no call is in progress (a report made from the final
  // release, for one); never throws.
  virtual const CMethodDescriptor* FindCallContext() = 0;

 protected:
  ~ICallContextProvider() = default;
};
