// The ten generic attribute accessors: look the identifier up in the
// attribute map, then run the entry's getter or setter.
#include "ivic/attribute_map.h"
#include "ivic/boundary.h"
#include "vqQuobel.h"

namespace {

// The map, reached on every accessor call through one guard check instead
// of the calls that fill it on first use.
const CIviCAttributeMap& Map() {
  static const CIviCAttributeMap& map = CIviCAttributeMap::Instance();
  return map;
}

// The Value pack is the getter's last arguments: one out pointer for value types, or buffer size
// and buffer for ViConstString, as AttrValue<T>::Getter requires.
template <class T, class... Value>
ViStatus GetAttribute(ViSession vi, ViConstString rep_cap, ViAttr id, Value... value) {
  typename AttrValue<T>::Getter getter = nullptr;
  // A nonzero status means the map has already stored the error on vi; it goes back to the caller
  // and the getter never runs.
  if (const ViStatus status = Map().GetGetter<T>(vi, id, &getter)) return status;
  return getter(vi, rep_cap, value...);
}

template <class T>
ViStatus SetAttribute(ViSession vi, ViConstString rep_cap, ViAttr id, T value) {
  typename AttrValue<T>::Setter setter = nullptr;
  // A set of a read-only attribute stops here with the not-writable status.
  if (const ViStatus status = Map().GetSetter<T>(vi, id, &setter)) return status;
  return setter(vi, rep_cap, value);
}

}  // namespace

extern "C" {

// Defines the Get and Set exports of one value type. Each runs inside IviCSessionCall, so the
// lookup, the call and any stored error stay under the session's lock, and no exception escapes.
#define IVIC_VALUE_ACCESSORS(Type)                                                                                     \
  ViStatus vqQuobel_GetAttribute##Type(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,               \
                                       Type* AttributeValue) {                                                         \
    return IviCSessionCall(Vi, [&] { return GetAttribute<Type>(Vi, RepCapIdentifier, AttributeID, AttributeValue); }); \
  }                                                                                                                    \
  ViStatus vqQuobel_SetAttribute##Type(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,               \
                                       Type AttributeValue) {                                                          \
    return IviCSessionCall(Vi, [&] { return SetAttribute<Type>(Vi, RepCapIdentifier, AttributeID, AttributeValue); }); \
  }
IVIC_VALUE_ACCESSORS(ViInt32)
IVIC_VALUE_ACCESSORS(ViReal64)
IVIC_VALUE_ACCESSORS(ViBoolean)
IVIC_VALUE_ACCESSORS(ViSession)
#undef IVIC_VALUE_ACCESSORS

ViStatus vqQuobel_GetAttributeViString(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                       ViInt32 BufferSize, ViChar AttributeValue[]) {
  // The ViString get is written out by hand because it passes BufferSize and the array instead of
  // one out pointer.
  return IviCSessionCall(
      Vi, [&] { return GetAttribute<ViConstString>(Vi, RepCapIdentifier, AttributeID, BufferSize, AttributeValue); });
}

ViStatus vqQuobel_SetAttributeViString(ViSession Vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                       ViConstString AttributeValue) {
  return IviCSessionCall(
      Vi, [&] { return SetAttribute<ViConstString>(Vi, RepCapIdentifier, AttributeID, AttributeValue); });
}

}  // extern "C"
