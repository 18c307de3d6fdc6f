/*
 * Keeps the tree links and the per-class arrays of children, and runs the recursive walks for
 * close, reinit, reset and cache invalidation. It also resolves dotted paths to cache entries, and
 * passes calls on to the pending-text stacks and the error reporter. Each child array holds one
 * reference per child, taken when the child is created and given back in DestroyChildNodes. A link
 * set through SetDriver or SetParent holds one reference on its target, except where the node is
 * its own driver.
 */
#include "driver/node.h"

#include "driver/driver.h"
#include "driver/name_text.h"
#include "platform/error_info.h"
#include "platform/hresult_error.h"

CNode::~CNode() = default;

void CNode::OnFinalRelease() {
  // The driver never releases itself: only a node with a parent holds a
  // reference to the driver.
  if (parent_) {
    // Dropping both links lets the parent and the driver go once their last child is released;
    // otherwise the references taken in InitializeNode would keep them alive.
    SetDriver(nullptr);
    SetParent(nullptr);
  }
}

CDriver* CNode::GetDriverNode() { return nullptr; }

HRESULT CNode::GetChildNodeNames(std::wstring_view, std::vector<std::wstring>*) { return S_OK; }

void CNode::SetDriver(CNode* driver) {
  if (driver == driver_) return;
  // The driver is its own driver_, and skipping AddRef and Release on itself avoids a
  // self-reference that would stop its count from ever reaching zero.
  if (driver_ && driver_ != this) driver_->Release();
  driver_ = driver;
  if (driver_ && driver_ != this) driver_->AddRef();
}

void CNode::SetParent(CNode* parent) {
  if (parent == parent_) return;
  if (parent_) parent_->Release();
  parent_ = parent;
  if (parent_) parent_->AddRef();
}

HRESULT CNode::InitializeNode(CNode* driver, CNode* parent) {
  SetDriver(driver);
  SetParent(parent);
  ResetNodeState();
  // The class list ends at a null entry, and a null list means the node has no children. The first
  // class that fails stops the loop, and the classes before it stay built.
  for (const CChildNodeClass* const* c = GetChildNodeClasses(); c && *c; ++c) {
    RETURN_IF_FAILED(CreateChildNodes(**c));
  }
  return S_OK;
}

HRESULT CNode::CreateChildNodes(const CChildNodeClass& node_class) {
  std::vector<std::wstring> names;
  if (node_class.static_names) {
    // The static list ends at a null pointer or at an empty name, whichever comes first.
    for (const wchar_t* const* n = node_class.static_names(); n && *n && **n; ++n) names.emplace_back(*n);
  }
  std::vector<std::wstring> extra;
  // Names from the override follow the static ones, so with 2 static names and 1 extra name the
  // indexes are 0, 1 and 2. A failing GetChildNodeNames just adds no names.
  if (SUCCEEDED(GetChildNodeNames(node_class.name, &extra))) names.insert(names.end(), extra.begin(), extra.end());

  std::vector<CNode*> array;
  HRESULT hr = S_OK;
  // The loop stops at the first failure to create or initialise a child. The children made before
  // it stay in the array, so DestroyChildNodes can still reach and release them.
  for (size_t i = 0; i < names.size() && SUCCEEDED(hr); ++i) {
    CNode* child = node_class.create();
    if (!child) {
      hr = E_OUTOFMEMORY;
      break;
    }
    // This reference belongs to the array, and DestroyChildNodes gives it back.
    child->AddRef();
    child->instance_name_ = names[i];
    child->instance_index_ = static_cast<LONG>(i);
    array.push_back(child);
    hr = child->InitializeNode(GetDriver(), this);
  }
  // The array is stored even on failure, so a partly built set of children stays reachable for
  // teardown.
  children_[node_class.name] = std::move(array);
  return hr;
}

HRESULT CNode::DestroyChildNodes() {
  for (const CChildNodeClass* const* c = GetChildNodeClasses(); c && *c; ++c) {
    auto found = children_.find((*c)->name);
    if (found == children_.end()) continue;
    for (CNode* child : found->second) {
      // A child's own subtree is torn down before the array's reference to that child is released.
      RETURN_IF_FAILED(child->DestroyChildNodes());
      child->Release();
    }
    children_.erase(found);
  }
  SetDriver(nullptr);
  SetParent(nullptr);
  return S_OK;
}

HRESULT CNode::ResetChildNodes() {
  for (auto& [name, array] : children_) {
    for (CNode* child : array) {
      RETURN_IF_FAILED(child->ResetChildNodes());
      // A child's subtree closes before the child itself. The node on which this is called is not
      // closed here.
      RETURN_IF_FAILED(child->OnClose());
    }
  }
  return S_OK;
}

HRESULT CNode::ReinitChildNodes() {
  for (auto& [name, array] : children_) {
    for (CNode* child : array) {
      // Runs in the opposite order to ResetChildNodes: a child's I/O is ready before its own
      // children reinitialise.
      RETURN_IF_FAILED(child->InitializeIo());
      RETURN_IF_FAILED(child->ReinitChildNodes());
    }
  }
  return S_OK;
}

void CNode::ApplyToTree() {
  ResetNodeState();
  for (auto& [name, array] : children_) {
    for (CNode* child : array) child->ApplyToTree();
  }
}

CNode* CNode::FindChild(const std::wstring& name, LONG index) const {
  const auto found = children_.find(name);
  // A negative or out-of-range index answers null.
  if (found == children_.end() || index < 0 || static_cast<size_t>(index) >= found->second.size()) return nullptr;
  return found->second[static_cast<size_t>(index)];
}

CNodePath CNode::SplitNodePath(std::wstring_view path) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  // The <= lets a path ending in a dot run one more pass. Empty parts from leading, doubled or
  // trailing dots are dropped, so "Ch[2].IQuobel.LevelA" gives the components {"Ch[2]"} and the
  // key "IQuobel.LevelA".
  while (start <= path.size()) {
    const size_t dot = path.find(L'.', start);
    const size_t end = dot == std::wstring_view::npos ? path.size() : dot;
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    if (dot == std::wstring_view::npos) break;
    start = dot + 1;
  }
  CNodePath result;
  // Fewer than two parts give an empty key, which FindCacheEntry answers with null.
  if (parts.size() < 2) return result;
  result.key = parts[parts.size() - 2] + L"." + parts.back();
  parts.resize(parts.size() - 2);
  result.components = std::move(parts);
  return result;
}

LONG CNode::ParsePathComponent(std::wstring_view component, std::wstring* name) {
  component = TrimWhiteSpace(component);
  const size_t bracket = component.find(L'[');
  // A bracket at position 0 leaves no name in front of it, so "[3]" is rejected just like a
  // component with no bracket.
  if (bracket == std::wstring_view::npos || bracket < 1) {
    name->clear();
    return -1;
  }
  *name = std::wstring(component.substr(0, bracket));
  // Only the digits after the bracket are read, and the closing bracket is not checked, so "Ch[3"
  // gives 3 and "Ch[]" gives 0.
  return ParseLeadingInteger(component.substr(bracket + 1));
}

ICacheEntry* CNode::FindCacheEntry(std::wstring_view path) {
  const CNodePath split = SplitNodePath(path);
  if (split.key.empty()) return nullptr;
  if (split.components.empty()) return cache_.Find(split.key);
  // "Driver", in any case, restarts the lookup at the driver with the rest of the path, so
  // "Driver.IQuobel.LevelA" becomes "IQuobel.LevelA".
  if (EqualsIgnoreCase(split.components.front(), L"Driver")) {
    // The word and its dot; the driver pointer is set only while initialised.
    return driver_ && path.size() >= 7 ? driver_->FindCacheEntry(path.substr(7)) : nullptr;
  }
  CNode* node = this;
  for (const std::wstring& component : split.components) {
    std::wstring name;
    const LONG index = ParsePathComponent(component, &name);
    // Each component steps one level down, and an unreadable component or a missing child ends the
    // walk with null.
    node = name.empty() ? nullptr : node->FindChild(name, index);
    if (!node) return nullptr;
  }
  return node->cache_.Find(split.key);
}

void CNode::InvalidateAllCacheEntries() {
  // This node's own entries are invalidated first, then each child's, depth first.
  cache_.InvalidateAll();
  for (auto& [name, array] : children_) {
    for (CNode* child : array) child->InvalidateAllCacheEntries();
  }
}

void CNode::PushCommand(std::wstring_view text) { pending_commands_.Push(text); }
std::wstring CNode::PopCommand() { return pending_commands_.Pop(); }
const std::wstring& CNode::TopCommand() const { return pending_commands_.Top(); }
std::wstring CNode::PopReplyFormat() { return reply_formats_.Pop(); }
const std::wstring& CNode::TopReplyFormat() const { return reply_formats_.Top(); }

std::wstring CNode::CommandMemberKey() {
  const CMethodDescriptor* call = FindCallContext();
  return call ? call->DisplayName() : std::wstring();
}

std::wstring CNode::CommandModel() {
  // GetDriverNode returns null in the base class, so only a node that overrides it yields a model
  // or an identity; any other node gives empty text.
  CDriver* driver = GetDriverNode();
  return driver ? driver->GetModel() : std::wstring();
}

std::wstring_view CNode::KeptIdentity() {
  CDriver* driver = GetDriverNode();
  return driver ? std::wstring_view(driver->GetIdentificationReply()) : std::wstring_view();
}

HRESULT CNode::ReportError(MessageId id, InsertList inserts) { return GetErrorReporter()->ReportMessage(id, inserts); }

HRESULT CNode::ReportErrorDetail(MessageId id, std::wstring_view detail, InsertList inserts) {
  return GetErrorReporter()->ReportMessageDetail(id, detail, inserts);
}

HRESULT CNode::ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, bool value) {
  // The boolean is reported as the number 1 or 0.
  return GetErrorReporter()->ReportInvalidLongValue(method, parameter, value ? 1 : 0, "%d", L"");
}

HRESULT CNode::ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, SHORT value) {
  return GetErrorReporter()->ReportInvalidLongValue(method, parameter, value, "%d", L"");
}

HRESULT CNode::ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, LONG value) {
  return GetErrorReporter()->ReportInvalidLongValue(method, parameter, value, "%d", L"");
}

HRESULT CNode::ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, float value) {
  // The float is widened to double and formatted with up to 15 significant digits.
  return GetErrorReporter()->ReportInvalidDoubleValue(method, parameter, static_cast<double>(value), "%.15g", L"");
}

HRESULT CNode::ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, double value) {
  return GetErrorReporter()->ReportInvalidDoubleValue(method, parameter, value, "%.15g", L"");
}

HRESULT CNode::ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, std::wstring_view value) {
  return GetErrorReporter()->ReportInvalidValue(method, parameter, value, L"");
}

// Taking the thread's error information also clears it, so the reporter's own
// %1 insert comes out empty and the description stands on the detail line.
std::wstring CNode::ThreadErrorDescription() {
  ComPtr<IErrorInfo> info;
  // S_FALSE, meaning no error information is set, is treated the same as a failure.
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) return L"";
  CBstr description;
  if (FAILED(info->GetDescription(&description))) return L"";
  return description.Str();
}

HRESULT CNode::ReportIoError() { return GetErrorReporter()->ReportIoError(ThreadErrorDescription()); }
HRESULT CNode::ReportIoTimeout() { return GetErrorReporter()->ReportIoTimeout(ThreadErrorDescription()); }
