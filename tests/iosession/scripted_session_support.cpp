/*
 * Builds test views of recorded state: the bytes of every write joined in order, and the ids of
 * every report in order.
 */
#include "tests/iosession/scripted_session_support.h"

namespace iosession_test {

std::string SessionFixture::Wire() const {
  std::string wire;
  for (const auto& write : session_.io.writes) wire += write.bytes;
  return wire;
}

std::vector<LONG> SessionFixture::ReportIds() const {
  std::vector<LONG> ids;
  for (const ReportRecord& record : reporter_.Reports()) ids.push_back(record.id);
  return ids;
}

}  // namespace iosession_test
