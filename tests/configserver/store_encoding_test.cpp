// The store file's declared encoding is matched alike in every process
// locale: a locale whose capital of 'i' is not 'I' changes nothing.
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>

#include "child_run_support.h"
#include "config_store_support.h"

namespace {

constexpr char kTurkish[] = "tr_TR.ISO-8859-9";

// The character classes of a Turkish locale for the life of the object; the
// system's when it has one, else one made with localedef into `folder`
// (LOCPATH names it). error() says why there is none.
class ScopedTurkishCharacters {
 public:
  explicit ScopedTurkishCharacters(const std::string& folder) : before_(std::setlocale(LC_CTYPE, nullptr)) {
    if (std::setlocale(LC_CTYPE, kTurkish)) return;
    const char* const localedef = "/usr/bin/localedef";
    if (access(localedef, X_OK) != 0) {
      error_ = "no " + std::string(kTurkish) + " locale and no localedef to make one";
      return;
    }
    const ChildRun run = RunChild({localedef, "-i", "tr_TR", "-f", "ISO-8859-9", folder + "/" + kTurkish}, "",
                                  std::chrono::seconds(60));
    setenv("LOCPATH", folder.c_str(), 1);
    path_set_ = true;
    if (!std::setlocale(LC_CTYPE, kTurkish)) {
      error_ = "localedef made no " + std::string(kTurkish) + " locale: " + run.failure + run.err;
    }
  }
  ~ScopedTurkishCharacters() {
    std::setlocale(LC_CTYPE, before_.c_str());
    if (path_set_) unsetenv("LOCPATH");
  }
  ScopedTurkishCharacters(const ScopedTurkishCharacters&) = delete;
  ScopedTurkishCharacters& operator=(const ScopedTurkishCharacters&) = delete;

  const std::string& error() const { return error_; }

 private:
  const std::string before_;
  bool path_set_ = false;
  std::string error_;
};

using StoreEncodingTest = ConfigStoreTest;

TEST_F(StoreEncodingTest, ADeclaredEncodingIsMatchedInAnyCaseWhateverTheLocale) {
  const ScopedTurkishCharacters turkish(files_.Folder());
  if (!turkish.error().empty()) GTEST_SKIP() << turkish.error();
  ASSERT_NE(std::toupper('i'), 'I');  // the locale is in force
  for (const char* encoding : {"iso-8859-1", "Windows-1254", "utf-8", "us-ascii"}) {
    SCOPED_TRACE(encoding);
    const HRESULT hr =
        Load("<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?><IviConfigStore/>");
    EXPECT_EQ(hr, S_OK) << TakeErrorDescription();
  }
}

}  // namespace
