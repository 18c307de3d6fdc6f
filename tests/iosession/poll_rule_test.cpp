/*
 * Checks the rule every polling form of IIoSession and ILowLevelIo follows. The form first calls
 * its NoPoll twin. It returns a failure or S_MORE_DATA at once. Otherwise it polls instrument
 * status only when its last bool flag is set, or always when it has no bool, and the poll's result
 * replaces the success. The table of forms is expanded from the polled-family lists, and each row
 * invokes its overload with neutral arguments on a CRecordingSession. That session records each
 * call's signature and returns the result scripted under the call's name.
 */
#include "iosession/poll_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "fake_io_session_support.h"
#include "iosession/timeout_scope.h"

namespace {

using Calls = std::vector<std::string>;

// Two distinct failures, so each test can tell whether the NoPoll call's status or the poll's
// status came back.
constexpr HRESULT kNoPollFailed = MakeHResult(0x80044214u);
constexpr HRESULT kPollFailed = MakeHResult(0x80047001u);

// Calls `method` with neutral arguments; the i-th bool parameter receives bit i of `flags`.
template <class I, class... A>
HRESULT CallWithFlags(I& target, HRESULT (I::*method)(A...), unsigned flags) {
  // Counts the bool parameters seen so far; make takes the next flag bit for each one.
  unsigned next_bool = 0;
  auto make = [&]<class P>(std::type_identity<P>) {
    using V = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<V, bool>) {
      return ((flags >> next_bool++) & 1u) != 0;
    } else {
      return V{};
    }
  };
  // Braced initialisation evaluates left to right, so the bools are numbered in order.
  std::tuple<std::remove_cvref_t<A>...> args{make(std::type_identity<A>{})...};
  // The tuple elements are passed as lvalues, so pointer parameters arrive as null and numeric
  // parameters as zero.
  return std::apply([&](auto&... a) { return (target.*method)(a...); }, args);
}

// Counts the method's bool parameters with a fold; for example, parameters (SAFEARRAY**, LONG,
// bool, bool, LONG) give 2.
template <class I, class... A>
unsigned BoolCount(HRESULT (I::*)(A...)) {
  return (0u + ... + (std::is_same_v<std::remove_cvref_t<A>, bool> ? 1u : 0u));
}

// One polling form of either interface, reached through that interface.
struct Form {
  // Name and parameter list as written, used only in trace output.
  std::string signature;
  // Key under which CRecordingSession looks up the scripted result for the NoPoll twin.
  std::string no_poll_name;
  // The call CRecordingSession must record for the NoPoll twin.
  std::string no_poll_signature;
  HRESULT (*call)(CRecordingSession& session, unsigned flags);
  // Number of bool parameters; zero means the form always polls on success.
  unsigned bools;
};

// Stringizes the name and parameter list, and casts to the member-pointer type with exactly Params
// to pick that overload. The Args and PollWhen columns of the family lists are ignored by the row
// macros here.
#define VQ_FORM_ROW(Interface, Name, Params)                                                                           \
  Form{#Name " " #Params, #Name "NoPoll", #Name "NoPoll " #Params,                                                     \
       [](CRecordingSession& session, unsigned flags) {                                                                \
         return CallWithFlags<Interface>(session, static_cast<HRESULT(Interface::*) Params>(&Interface::Name), flags); \
       },                                                                                                              \
       BoolCount(static_cast<HRESULT(Interface::*) Params>(&Interface::Name))},
#define VQ_SESSION_ROW(Name, Params, Args, PollWhen) VQ_FORM_ROW(IIoSession, Name, Params)
#define VQ_LOW_LEVEL_ROW(Name, Params, Args, PollWhen) VQ_FORM_ROW(ILowLevelIo, Name, Params)
#define VQ_SESSION_FAMILY_ROWS(Family, Forms) Forms(VQ_SESSION_ROW, Family)
#define VQ_LOW_LEVEL_FAMILY_ROWS(Family, Forms) Forms(VQ_LOW_LEVEL_ROW, Family)

// Built once on first use and then shared by every test below.
const std::vector<Form>& PollingForms() {
  static const std::vector<Form> forms = {VQ_IOSESSION_POLLED_FAMILIES(VQ_SESSION_FAMILY_ROWS)
                                              VQ_LOW_LEVEL_IO_POLLED_FAMILIES(VQ_LOW_LEVEL_FAMILY_ROWS)};
  return forms;
}

// The flush or flush_to_end flag is a form's last bool; forms without one always poll.
bool ShouldPoll(const Form& form, unsigned flags) { return form.bools == 0 || ((flags >> (form.bools - 1)) & 1u) != 0; }

// A failure is returned with no poll even when the flag asks for one. S_MORE_DATA with the flag
// off also makes no poll. S_FALSE with the flag on polls once and gives back the poll's failure in
// place of its own status.
TEST(PollAfter, FailureSkipsThePollAndSuccessGivesWayToThePollResult) {
  CRecordingSession session;
  session.results["PollInstrumentStatus"] = kPollFailed;
  EXPECT_EQ(PollAfter(kNoPollFailed, true, session), kNoPollFailed);
  EXPECT_TRUE(session.calls.empty());
  EXPECT_EQ(PollAfter(S_MORE_DATA, false, session), S_MORE_DATA);
  EXPECT_TRUE(session.calls.empty());
  EXPECT_EQ(PollAfter(S_FALSE, true, session), kPollFailed);
  EXPECT_EQ(session.calls, Calls{"PollInstrumentStatus"});
}

TEST(PollingForms, AFailedNoPollFormIsReturnedWithoutAPoll) {
  for (const Form& form : PollingForms()) {
    SCOPED_TRACE(form.signature);
    CRecordingSession session;
    session.results[form.no_poll_name] = kNoPollFailed;
    // Every bool is set, so the flush flag asks for a poll, yet the failure still stops the call
    // after the NoPoll form.
    EXPECT_EQ(form.call(session, ~0u), kNoPollFailed);
    EXPECT_EQ(session.calls, Calls{form.no_poll_signature});
  }
}

TEST(PollingForms, PollAfterSuccessOnlyWhenTheirFlagAsks) {
  for (const Form& form : PollingForms()) {
    SCOPED_TRACE(form.signature);
    // Every bool on, none, and each one alone: only the flush flag decides.
    std::vector<unsigned> flag_sets = {~0u, 0u};
    // Setting each bit alone shows that no bool other than the last one can cause or suppress the
    // poll.
    for (unsigned i = 0; i < form.bools; ++i) flag_sets.push_back(1u << i);
    for (unsigned flags : flag_sets) {
      SCOPED_TRACE(flags);
      CRecordingSession session;
      session.results[form.no_poll_name] = S_FALSE;
      session.results["PollInstrumentStatus"] = kPollFailed;
      const bool polls = ShouldPoll(form, flags);
      EXPECT_EQ(form.call(session, flags), polls ? kPollFailed : S_FALSE);
      const Calls want = polls ? Calls{form.no_poll_signature, "PollInstrumentStatus"} : Calls{form.no_poll_signature};
      EXPECT_EQ(session.calls, want);
    }
  }
}

// A read that left bytes of the reply unread must not poll: the poll's
// exchange would take the rest of the reply for its own answer.
TEST(PollingForms, AMoreDataReadReturnsWithoutAPoll) {
  for (const Form& form : PollingForms()) {
    SCOPED_TRACE(form.signature);
    CRecordingSession session;
    session.results[form.no_poll_name] = S_MORE_DATA;
    session.results["PollInstrumentStatus"] = kPollFailed;
    EXPECT_EQ(form.call(session, ~0u), S_MORE_DATA);
    EXPECT_EQ(session.calls, Calls{form.no_poll_signature});
  }
}

}  // namespace
