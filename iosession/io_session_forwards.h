// Defines the NoPoll forms of a family of CIoSession as thin forwards to the
// family's core: each form Name(Params) calls NameCore(Args), an overload or a
// member template of the same parameters. Used in the .cpp that defines the core.
#pragma once

#define VQ_IOSESSION_FORWARD_FORM(Name, Params, Args, PollWhen) \
  HRESULT CIoSession::Name Params { return Name##Core Args; }
#define VQ_IOSESSION_FORWARD_NO_POLL(Forms, Family) Forms(VQ_IOSESSION_FORWARD_FORM, Family##NoPoll)
