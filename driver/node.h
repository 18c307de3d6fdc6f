// CNode: a node of the driver's object tree. The driver object is the root
// (and, for this instrument, the only node). A node holds the tree links, the
// pending-command and reply-format stacks through which COM entries hand their
// formatted texts to the model code, the command layer over them
// (CNodeCommands), and the report helpers that forward to the driver's error
// reporter.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "driver/attribute_cache.h"
#include "contracts/call_context.h"
#include "contracts/i_error_reporter.h"
#include "contracts/i_instr_error_poller.h"
#include "driver/node_commands.h"
#include "driver/pending_texts.h"
#include "platform/unknown.h"

class CNode;
class CDriver;
struct IIoSession;

// A class of repeated-capability child nodes.
struct CChildNodeClass {
  const wchar_t* name;
  CNode* (*create)();                    // a new node, not yet referenced
  const wchar_t* const* (*static_names)();  // instance names, ended by an empty name
};

// A two-part cache key and the node components in front of it.
struct CNodePath {
  std::wstring key;
  std::vector<std::wstring> components;
};

class CNode : public IInstrErrorPoller, public ICallContextProvider, public CNodeCommands {
 public:
  CNode() = default;
  CNode(const CNode&) = delete;
  CNode& operator=(const CNode&) = delete;

  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual ~CNode();

  virtual HRESULT OnFinalConstruct() { return S_OK; }
  virtual void OnFinalRelease();
  virtual HRESULT InitializeIo() = 0;
  virtual HRESULT OnClose() = 0;
  virtual CDriver* GetDriverNode();
  virtual void ResetNodeState() {}
  virtual const CChildNodeClass* const* GetChildNodeClasses() = 0;  // ended by null
  virtual HRESULT GetChildNodeNames(std::wstring_view class_name, std::vector<std::wstring>* names);

  // Tree operations.
  CNode* GetDriver() const { return driver_; }
  CNode* GetParent() const { return parent_; }
  bool IsDriver() const { return driver_ == this; }
  void SetDriver(CNode* driver);
  void SetParent(CNode* parent);
  HRESULT InitializeNode(CNode* driver, CNode* parent);
  HRESULT CreateChildNodes(const CChildNodeClass& node_class);
  HRESULT DestroyChildNodes();
  HRESULT ResetChildNodes();
  HRESULT ReinitChildNodes();
  void ApplyToTree();
  // The child of `name` at `index`, or null.
  CNode* FindChild(const std::wstring& name, LONG index) const;
  const std::unordered_map<std::wstring, std::vector<CNode*>>& ChildNodes() const { return children_; }

  // Path grammar: "A.B" is a key of this node; "N1.N2.A.B" addresses a node.
  static CNodePath SplitNodePath(std::wstring_view path);
  // "Ch[3]" gives name "Ch" and index 3; a component without a usable "[" gives
  // an empty name and index -1.
  static LONG ParsePathComponent(std::wstring_view component, std::wstring* name);

  // Instance name and index of a child node.
  const std::wstring& InstanceName() const { return instance_name_; }
  LONG InstanceIndex() const { return instance_index_; }

  // The node's attribute cache.
  CAttributeCache& AttributeCache() { return cache_; }
  // The existing entry a dotted path names ("IQuobel.LevelA", "Driver.IQuobel.LevelA",
  // "Ch[2].IQuobel.LevelA"), or null; never creates one.
  ICacheEntry* FindCacheEntry(std::wstring_view path);
  // Invalidates every entry of this node, then of its children, depth first.
  void InvalidateAllCacheEntries();

  // Pending stacks: the top is the text of the innermost call in progress. An
  // empty stack reads as the empty text; popping one throws HResultError(E_FAIL).
  void PushCommand(std::wstring_view text);
  // An empty pending command on top, for an entry to format into.
  std::wstring& PushCommandSlot() { return pending_commands_.Push(); }
  std::wstring PopCommand();
  const std::wstring& TopCommand() const override;
  void PushReplyFormat(std::wstring_view text) { reply_formats_.Push(text); }
  std::wstring PopReplyFormat();
  const std::wstring& TopReplyFormat() const override;
  // How deep both stacks are, and the drop of what was pushed since.
  struct PendingMark {
    size_t commands;
    size_t replies;
  };
  PendingMark MarkPending() const { return {pending_commands_.Depth(), reply_formats_.Depth()}; }
  void DropPendingTo(PendingMark mark) {
    pending_commands_.DropTo(mark.commands);
    reply_formats_.DropTo(mark.replies);
  }

  // Report helpers: forward to the driver's error reporter.
  HRESULT ReportError(MessageId id, InsertList inserts);
  HRESULT ReportErrorDetail(MessageId id, std::wstring_view detail, InsertList inserts);
  HRESULT ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, bool value);
  HRESULT ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, SHORT value);
  HRESULT ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, LONG value);
  HRESULT ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, float value);
  HRESULT ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, double value);
  HRESULT ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, std::wstring_view value);
  HRESULT ReportIoError();
  HRESULT ReportIoTimeout();

 protected:
  std::wstring CommandMemberKey() override;
  std::wstring CommandModel() override;
  std::wstring_view KeptIdentity() override;

 private:
  static std::wstring ThreadErrorDescription();

  CNode* driver_ = nullptr;
  CNode* parent_ = nullptr;
  std::unordered_map<std::wstring, std::vector<CNode*>> children_;
  CPendingTexts pending_commands_;
  CPendingTexts reply_formats_;
  CAttributeCache cache_;
  std::wstring instance_name_;
  LONG instance_index_ = -1;
};
