/*
 * Builds, runs and closes a session over one byte channel. The constructor fills numbers_ with
 * each attribute row's default and the address's own values; Create then sends every writable
 * default of the session's class to the channel and applies the stored settings through
 * WriteAttribute. Operations pass through Run, which serialises them on mutex_, and attribute
 * writes reach the channel before they are stored. Closing has two steps: InterruptWaits wakes
 * whatever waits without taking mutex_, then CloseNow, under mutex_, drops locks, events and the
 * channel.
 */
#include "visacom/session.h"

#include <algorithm>
#include <limits>

#include "visacom/session_frame.h"

namespace visacom {
namespace {

constexpr wchar_t kManufacturerName[] = L"vqVisaCom";

HRESULT NewBstr(std::wstring_view text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<ULONG>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

CSession::CSession(const ResourceAddress& address, std::unique_ptr<CByteChannel> channel, std::wstring lock_key,
                   std::wstring peer_address)
    : address_(address),
      channel_(std::move(channel)),
      reader_(channel_.get()),
      lock_key_(std::move(lock_key)),
      peer_address_(std::move(peer_address)) {
  // numbers_ gets one slot per attribute row in table order, so RowIndex of a row indexes it.
  for (const AttributeRow& row : AttributeRows()) numbers_.push_back(row.default_value);
  const auto set = [&](LONG id, ULONG value) {
    const AttributeRow* row = nullptr;
    // kEveryClass finds the row whatever the session's class; an id the table lacks is skipped.
    if (SUCCEEDED(FindAttribute(id, kEveryClass, &row))) numbers_[RowIndex(*row)] = value;
  };
  set(VISA_ATTR_INTF_TYPE, static_cast<ULONG>(address_.interface_type));
  set(VISA_ATTR_INTF_NUM, address_.board);
  set(VISA_ATTR_TCPIP_PORT, address_.port);
}

CSession::~CSession() = default;

HRESULT CSession::Create(const ResourceAddress& address, std::unique_ptr<CByteChannel> channel,
                         std::wstring lock_key, std::wstring peer_address, std::span<const AttributeSetting> settings,
                         IVisaSession** session) {
  *session = nullptr;
  ComPtr<CSession> created;
  // Attach takes the reference the object starts with, so an early return below lets created drop
  // the only reference, and Release then closes the channel.
  created.Attach(new CSession(address, std::move(channel), std::move(lock_key), std::move(peer_address)));
  // Every writable attribute reaches the channel once, so the connection
  // starts with the settings the table reports.
  for (const AttributeRow& row : AttributeRows()) {
    // Only read-write rows of this session's class are applied, each with its table default.
    if (row.access == AttrAccess::ReadWrite && (row.classes & created->ClassMask()) != 0) {
      RETURN_IF_FAILED(created->channel_->Apply(row.id, row.default_value));
    }
  }
  for (const AttributeSetting& setting : settings) {
    CVariant value;
    value.vt = VT_UI4;
    value.ulVal = setting.value;
    // Going through WriteAttribute gives stored settings the same checks as SetAttribute and
    // records them in numbers_; a later setting of the same attribute overrides an earlier one.
    const HRESULT hr = created->WriteAttribute(setting.attribute, value);
    // A stored setting the connection cannot do is a bad setup of the resource.
    if (hr == VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED) {
      return FailAgain(VISA_E_INVALID_SETUP, L"The stored settings of " + address.canonical + L" cannot be applied");
    }
    RETURN_IF_FAILED(hr);
  }
  *session = created.Detach();
  return S_OK;
}

HRESULT CSession::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // IUnknown hands out the IVisaSession pointer, so every query for IUnknown gives the same
  // identity; the casts pick the right base of the multiply inherited object.
  if (iid == IidOf<IUnknown>() || iid == IidOf<IVisaSession>()) {
    *object = static_cast<IVisaSession*>(this);
  } else if (iid == IidOf<IMessage>()) {
    *object = static_cast<IMessage*>(this);
  } else if (iid == IidOf<IEventManager>()) {
    *object = static_cast<IEventManager*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CSession::AddRef() { return ++references_; }

ULONG CSession::Release() {
  // Only the thread whose decrement reaches zero closes and deletes.
  const ULONG left = --references_;
  if (left == 0) {
    {
      // The hold sits in its own block so that mutex_ is unlocked before delete destroys it.
      Hold hold(mutex_);
      CloseNow();
    }
    delete this;
  }
  return left;
}

void CSession::CloseNow() {
  // Callers hold mutex_; closed_ makes a second call, from Close and then the final Release, do
  // nothing.
  if (closed_) return;
  closed_ = true;
  events_.Reset();
  CLockManager::Instance().UnlockAll(lock_key_, this);
  {
    // channel_guard_ keeps InterruptWaits from calling Interrupt on a channel being destroyed.
    std::lock_guard guard(channel_guard_);
    channel_.reset();
  }
  closing_.notify_all();
}

void CSession::InterruptWaits() {
  // Set first, so that a lock request woken by WakeWaiters already sees the close.
  close_requested_ = true;
  CLockManager::Instance().WakeWaiters();
  // Only channel_guard_: mutex_ may be held by the very receive or send being interrupted.
  std::lock_guard guard(channel_guard_);
  if (channel_) channel_->Interrupt();
}

HRESULT CSession::Close() {
  const HRESULT hr = RunEntry(IidOf<IVisaSession>(), [&]() -> HRESULT {
    // A pending read, write or lock request ends first and lets go of the
    // mutex; the descriptor is closed only after it has left.
    InterruptWaits();
    Hold hold(mutex_);
    CloseNow();
    return S_OK;
  });
  // RunEntry does not record the status, so Close stores its own result.
  last_status_ = hr;
  return hr;
}

uint8_t CSession::ClassMask() const {
  return address_.kind == ResourceKind::TcpipSocket ? kSocketClass : kSerialClass;
}

ULONG CSession::Number(LONG attribute) const {
  const AttributeRow* row = nullptr;
  // An attribute the table lacks reads as 0; this is the stored value, not the one CurrentNumber
  // computes.
  if (FAILED(FindAttribute(attribute, kEveryClass, &row))) return 0;
  return numbers_[RowIndex(*row)];
}

std::wstring CSession::Text(LONG attribute) const {
  if (attribute == VISA_ATTR_RSRC_CLASS) return address_.resource_class;
  if (attribute == VISA_ATTR_RSRC_NAME) return address_.canonical;
  if (attribute == VISA_ATTR_INTF_INST_NAME) return address_.interface_name;
  if (attribute == VISA_ATTR_RSRC_MANF_NAME) return kManufacturerName;
  if (attribute == VISA_ATTR_TCPIP_ADDR) return peer_address_;
  if (attribute == VISA_ATTR_TCPIP_HOSTNAME) return address_.host;
  return {};
}

HRESULT CSession::ReadAttribute(LONG attribute, VARIANT* value) {
  const AttributeRow* row = nullptr;
  // ClassMask limits the lookup to this session's class, so a serial attribute on a socket session
  // fails here.
  RETURN_IF_FAILED(FindAttribute(attribute, ClassMask(), &row));
  if (row->type == AttrType::Text) {
    RETURN_IF_FAILED(NewBstr(Text(attribute), &value->bstrVal));
    // vt is set only after the string was allocated, so a failure leaves the VT_EMPTY from
    // GetAttribute's VariantInit.
    value->vt = VT_BSTR;
    return S_OK;
  }
  VariantFromValue(*row, CurrentNumber(*row), value);
  return S_OK;
}

// A number that the session's state gives when it is asked; the others are stored.
ULONG CSession::CurrentNumber(const AttributeRow& row) const {
  if (row.id == VISA_ATTR_RSRC_LOCK_STATE) return static_cast<ULONG>(CLockManager::Instance().State(lock_key_));
  if (row.id == VISA_ATTR_AVAIL_NUM) {
    // Bytes the reader kept from earlier reads plus those the channel reports ready, e.g. 5 kept
    // and 12 ready give 17; a null channel counts as 0, and the sum is clamped to the ULONG
    // maximum.
    const size_t waiting = reader_.KeptBytes() + (channel_ ? channel_->Ready() : 0);
    return static_cast<ULONG>(std::min<size_t>(waiting, std::numeric_limits<ULONG>::max()));
  }
  return numbers_[RowIndex(row)];
}

HRESULT CSession::WriteAttribute(LONG attribute, const VARIANT& value) {
  const AttributeRow* row = nullptr;
  RETURN_IF_FAILED(FindAttribute(attribute, ClassMask(), &row));
  if (row->access == AttrAccess::ReadOnly) {
    return Fail(VISA_E_ATTRIBUTE_READ_ONLY,
                L"Attribute " + std::to_wstring(static_cast<ULONG>(attribute)) + L" is read-only.");
  }
  if (row->access == AttrAccess::Fixed) {
    return Fail(VISA_E_ATTRIBUTE_NOT_SUPPORTED, L"Attribute " + std::to_wstring(static_cast<ULONG>(attribute)) +
                                                    L" cannot be set: this resource always acts as it reads.");
  }
  ULONG number = 0;
  RETURN_IF_FAILED(ValueFromVariant(*row, value, &number));
  // The channel applies the value first; when it refuses, numbers_ keeps the old value, so the
  // table never reports a setting the connection lacks.
  RETURN_IF_FAILED(channel_->Apply(attribute, number));
  numbers_[RowIndex(*row)] = number;
  return S_OK;
}

HRESULT CSession::GetAttribute(LONG attribute, VARIANT* value) {
  return Run(IidOf<IVisaSession>(), [&](Hold&) -> HRESULT {
    if (!value) return E_POINTER;
    VariantInit(value);
    return ReadAttribute(attribute, value);
  });
}

HRESULT CSession::SetAttribute(LONG attribute, VARIANT value) {
  return Run(IidOf<IVisaSession>(), [&](Hold&) { return WriteAttribute(attribute, value); });
}

HRESULT CSession::PutNumber(REFIID iid, LONG attribute, VARTYPE vt, LONGLONG number) {
  return Run(iid, [&](Hold&) {
    VARIANT value;
    VariantInit(&value);
    value.vt = vt;
    // The member is chosen by vt; any type not listed, such as VT_I4, goes in lVal, e.g.
    // put_Timeout(2000) becomes VT_I4 with lVal 2000. Nothing is allocated, so no VariantClear is
    // needed.
    switch (vt) {
      case VT_BOOL: value.boolVal = static_cast<VARIANT_BOOL>(number); break;
      case VT_UI1: value.bVal = static_cast<BYTE>(number); break;
      case VT_I2: value.iVal = static_cast<SHORT>(number); break;
      default: value.lVal = static_cast<LONG>(number); break;
    }
    return WriteAttribute(attribute, value);
  });
}

HRESULT CSession::GetSwitch(REFIID iid, LONG attribute, VARIANT_BOOL* value) {
  return Run(iid, [&](Hold&) -> HRESULT {
    if (!value) return E_POINTER;
    *value = ToVariantBool(Number(attribute) != 0);
    return S_OK;
  });
}

HRESULT CSession::GetText(LONG attribute, BSTR* text) {
  return Run(IidOf<IVisaSession>(), [&](Hold&) -> HRESULT {
    if (!text) return E_POINTER;
    return NewBstr(Text(attribute), text);
  });
}

HRESULT CSession::get_ResourceName(BSTR* name) { return GetText(VISA_ATTR_RSRC_NAME, name); }
HRESULT CSession::get_ResourceClass(BSTR* resource_class) { return GetText(VISA_ATTR_RSRC_CLASS, resource_class); }
HRESULT CSession::get_HardwareInterfaceName(BSTR* name) { return GetText(VISA_ATTR_INTF_INST_NAME, name); }
HRESULT CSession::get_ResourceManufacturerName(BSTR* name) { return GetText(VISA_ATTR_RSRC_MANF_NAME, name); }

HRESULT CSession::get_HardwareInterfaceType(SHORT* type) {
  return GetNumber(IidOf<IVisaSession>(), VISA_ATTR_INTF_TYPE, type);
}
HRESULT CSession::get_HardwareInterfaceNumber(SHORT* number) {
  return GetNumber(IidOf<IVisaSession>(), VISA_ATTR_INTF_NUM, number);
}
HRESULT CSession::get_ResourceManufacturerID(SHORT* id) {
  return GetNumber(IidOf<IVisaSession>(), VISA_ATTR_RSRC_MANF_ID, id);
}
HRESULT CSession::get_Timeout(LONG* milliseconds) {
  return GetNumber(IidOf<IVisaSession>(), VISA_ATTR_TMO_VALUE, milliseconds);
}
HRESULT CSession::put_Timeout(LONG milliseconds) {
  return PutNumber(IidOf<IVisaSession>(), VISA_ATTR_TMO_VALUE, VT_I4, milliseconds);
}

// Not an operation of its own: reading LastStatus leaves it as it is.
HRESULT CSession::get_LastStatus(HRESULT* status) {
  return RunEntry(IidOf<IVisaSession>(), [&]() -> HRESULT {
    if (!status) return E_POINTER;
    *status = last_status_;
    return S_OK;
  });
}

HRESULT CSession::LockRsrc(LONG lock_type, LONG timeout, BSTR requested_key, BSTR* access_key) {
  return Run(IidOf<IVisaSession>(), [&](Hold&) -> HRESULT {
    if (!access_key) return E_POINTER;
    *access_key = nullptr;
    std::wstring key;
    // close_requested_ lets a pending lock request end as soon as Close starts.
    RETURN_IF_FAILED(CLockManager::Instance().Lock(lock_key_, this, lock_type, BstrView(requested_key),
                                                   CDeadline::After(timeout), close_requested_, &key));
    const HRESULT hr = NewBstr(key, access_key);
    // When the key cannot be allocated, the lock just taken is released, so the session does not
    // hold a lock whose key the caller never got.
    if (FAILED(hr)) CLockManager::Instance().Unlock(lock_key_, this);
    return hr;
  });
}

HRESULT CSession::UnlockRsrc() {
  return Run(IidOf<IVisaSession>(), [&](Hold&) { return CLockManager::Instance().Unlock(lock_key_, this); });
}

}  // namespace visacom
