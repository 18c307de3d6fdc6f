// The session lock held for the whole of one C function's call. A caller that
// holds the session through vqQuobel_LockSession therefore sees its sequence
// of calls run whole: another thread's call on the session waits before it
// fetches the object, reads an error or closes, and never runs halfway
// through the holder's sequence.
#pragma once

#include "ivicshared/ivi_session.h"
#include "vqQuobel.h"

class CSessionHold {
 public:
  // Takes one hold of the session's lock (session 0 has none). A session that
  // is closed before or while this waits is not held: the call goes on
  // unguarded and meets the closed handle at its first use of the session,
  // so it answers as for any handle that names no session.
  explicit CSessionHold(ViSession vi) noexcept : vi_(vi != 0 && IviSession_Lock(vi, nullptr) == 0 ? vi : 0) {}
  CSessionHold(const CSessionHold&) = delete;
  CSessionHold& operator=(const CSessionHold&) = delete;
  // Releasing the hold of a session closed meanwhile changes nothing.
  ~CSessionHold() {
    if (vi_ != 0) IviSession_Unlock(vi_, nullptr);
  }

 private:
  ViSession vi_;
};
