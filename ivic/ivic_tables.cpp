#include "ivic/ivic_tables.h"

#include "resources/message_table.h"
#include "ivic/status_table.h"

CIviCTables::CIviCTables() {
  for (const MessageEntry& message : Messages()) {
    status_of_hresult.emplace(message.hr, message.status);
    // Messages 8 and 45 share a status; it keeps the text of the first.
    text_of_status.try_emplace(message.status, message.status_text);
  }
  for (const StatusRow& row : OwnStatusRows()) text_of_status.emplace(row.status, row.text);
  attributes.Initialize();
}

const CIviCTables& IviCTables() {
  // The guard of this one static is the lock that every first use waits on.
  static const CIviCTables tables;
  return tables;
}
