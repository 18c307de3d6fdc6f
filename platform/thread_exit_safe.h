// The calling thread's object of type T, or null once the thread's exit has
// destroyed it. The exit handlers of the main thread destroy its thread-local
// objects before the objects of static storage, whose destructors (a client's
// global session, a static driver object) may still call in: they then find
// no object instead of a destroyed one. Header only; each T has its own.
#pragma once

template <class T>
T* ThreadExitSafe() {
  thread_local constinit bool destroyed = false;
  struct Holder {
    T object;
    ~Holder() { destroyed = true; }
  };
  thread_local Holder holder;
  return destroyed ? nullptr : &holder.object;
}
