#include "ivic/ivic_tables.h"

#include "resources/message_table.h"
#include "ivic/status_table.h"

CIviCTables::CIviCTables() {
  for (const StatusRow& row : StatusRows()) {
    // A status raised by two messages keeps the text of its first row.
    text_of_status.try_emplace(row.status, row.text);
    if (const MessageEntry* message = FindMessage(row.message_id)) status_of_hresult.emplace(message->hr, row.status);
  }
  attributes.Initialize();
}

const CIviCTables& IviCTables() {
  // The guard of this one static is the lock that every first use waits on.
  static const CIviCTables tables;
  return tables;
}
