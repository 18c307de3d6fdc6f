// ITraceStartWaiter: a record that waits for the file of the trace log's next
// start (the record of Initialize, the call that starts tracing). The log
// keeps the waiting records and tells each once its file is started; it knows
// nothing more of them, so the log never depends on the record.
#pragma once

struct ITraceStartWaiter {
  // The file is started: the record writes its entry part now.
  virtual void TracingStarted() noexcept = 0;

 protected:
  ~ITraceStartWaiter() = default;
};
