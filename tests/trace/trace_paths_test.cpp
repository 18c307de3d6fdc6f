/*
 * Tests how trace and stylesheet names become paths, and how errno values map to HRESULTs for file
 * errors. ResolveTraceFileName and DefaultTraceFileName take the current folder as an argument and
 * return the path through an out pointer, so the tables can use a fixed folder.
 * TraceStylesheetPath combines a transform name with an optional components folder.
 * TraceComponentsFolder reads that folder from a registry value under a temporary registry root
 * and checks the disk for a subfolder.
 */
#include "trace/trace_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "temp_registry_support.h"
#include "trace/trace_xml_text.h"
#include "platform/registry.h"

namespace {

// Passed in place of the current folder, so every expected relative result is fixed.
constexpr char kFolder[] = "/work/run";

TEST(TraceFileNames, TraceNameBecomesAnXmlPathUnderTheCurrentFolder) {
  struct Row {
    int line;
    std::wstring name;
    HRESULT hr;
    std::string path;
  };
  // An .xml ending is kept in any letter case. Any other ending, even a bare dot, gets .xml
  // appended, e.g. trace.txt becomes trace.txt.xml. Only the last component's ending counts, so
  // logs.xml/run1 still gains .xml. Relative names go under the folder and absolute ones stand
  // alone. Wide characters come out as UTF-8.
  const Row rows[] = {
      {__LINE__, L"trace", S_OK, "/work/run/trace.xml"},
      {__LINE__, L"trace.xml", S_OK, "/work/run/trace.xml"},
      {__LINE__, L"Trace.XmL", S_OK, "/work/run/Trace.XmL"},
      {__LINE__, L"trace.txt", S_OK, "/work/run/trace.txt.xml"},
      {__LINE__, L"trace.", S_OK, "/work/run/trace..xml"},
      {__LINE__, L"logs/run1", S_OK, "/work/run/logs/run1.xml"},
      {__LINE__, L"logs.xml/run1", S_OK, "/work/run/logs.xml/run1.xml"},
      {__LINE__, L"/var/log/T.XML", S_OK, "/var/log/T.XML"},
      {__LINE__, L"/var/log/T", S_OK, "/var/log/T.xml"},
      {__LINE__, L"M\u00FCller \u20AC", S_OK, "/work/run/M\xC3\xBCller \xE2\x82\xAC.xml"},
      // Control characters and over-long names fail instead of being changed.
      {__LINE__, L"a\tb", kTraceInvalidName, ""},
      {__LINE__, L"a\nb", kTraceInvalidName, ""},
      {__LINE__, L"a\x7F", kTraceInvalidName, ""},
      {__LINE__, L"a\u0085", kTraceInvalidName, ""},
      {__LINE__, std::wstring(1, static_cast<wchar_t>(0xD800)), kTraceInvalidName, ""},
      {__LINE__, std::wstring(5000, L'x'), kTraceNameTooLong, ""},
      {__LINE__, L"/" + std::wstring(4100, L'x'), kTraceNameTooLong, ""},
  };
  // path starts as "unchanged" and is compared only on success, so what a failing call leaves in
  // it is not checked.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    std::string path = "unchanged";
    EXPECT_EQ(ResolveTraceFileName(row.name, kFolder, &path).hr, row.hr);
    if (SUCCEEDED(row.hr)) {
      EXPECT_EQ(path, row.path);
    }
  }
}

TEST(TraceFileNames, DefaultNamesCarryIdentifierTimeAndFromTheSecondTryACounter) {
  struct Row {
    int line;
    TraceLocalTime time;
    int attempt;
    std::string path;
  };
  // The name is identifier_YYYY-MM-DD_HH-MM-SS. Milliseconds are dropped, so 999 does not round
  // up. Attempt 1 adds nothing, and each later attempt n adds _n, e.g. 17 gives _17.
  const Row rows[] = {
      {__LINE__, {2024, 1, 2, 3, 4, 5, 999}, 1, "/work/run/Quobel_2024-01-02_03-04-05.xml"},
      {__LINE__, {2024, 12, 31, 23, 59, 59, 0}, 1, "/work/run/Quobel_2024-12-31_23-59-59.xml"},
      {__LINE__, {2024, 1, 2, 3, 4, 5, 0}, 2, "/work/run/Quobel_2024-01-02_03-04-05_2.xml"},
      {__LINE__, {2024, 1, 2, 3, 4, 5, 0}, 17, "/work/run/Quobel_2024-01-02_03-04-05_17.xml"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    std::string path;
    ASSERT_EQ(DefaultTraceFileName(L"Quobel", row.time, row.attempt, kFolder, &path).hr, S_OK);
    EXPECT_EQ(path, row.path);
  }
}

TEST(TraceStylesheet, BareNamesAreLookedForInTheComponentsFolderAndPathsStandAsGiven) {
  const std::optional<std::string> components = "/opt/ivi/Components/Vandrel";
  struct Row {
    int line;
    std::wstring transform;
    std::optional<std::string> components;
    std::optional<std::string> path;
  };
  // An empty transform means trace.xslt. A bare name gets .xslt unless it already ends in it, in
  // any case, so fancy.xsl becomes fancy.xsl.xslt. A relative components folder is placed under
  // the current folder. Without a components folder a bare name has no path, but an absolute path
  // needs none. A name with a slash goes under the current folder, not the components folder. A
  // control character gives no path.
  const Row rows[] = {
      {__LINE__, L"", components, "/opt/ivi/Components/Vandrel/trace.xslt"},
      {__LINE__, L"fancy", components, "/opt/ivi/Components/Vandrel/fancy.xslt"},
      {__LINE__, L"fancy.XSLT", components, "/opt/ivi/Components/Vandrel/fancy.XSLT"},
      {__LINE__, L"fancy.xsl", components, "/opt/ivi/Components/Vandrel/fancy.xsl.xslt"},
      {__LINE__, L"", "ivi/Components/Skelmond", "/work/run/ivi/Components/Skelmond/trace.xslt"},
      {__LINE__, L"", std::nullopt, std::nullopt},
      {__LINE__, L"fancy", std::nullopt, std::nullopt},
      {__LINE__, L"/srv/sheets/my.xsl", std::nullopt, "/srv/sheets/my.xsl"},
      {__LINE__, L"sheets/my.xsl", components, "/work/run/sheets/my.xsl"},
      {__LINE__, L"bad\x01name", components, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(TraceStylesheetPath(row.transform, row.components, kFolder), row.path);
  }
}

TEST(TraceStylesheet, TheComponentsFolderComesFromTheIviRootInTheRegistry) {
  ScopedRegistryRoot registry;
  // With no registry value under the fresh root there is no components folder at all.
  EXPECT_EQ(TraceComponentsFolder(), std::nullopt);
  const std::string root = registry.Folder() + "/ivi";
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"SOFTWARE\\IVI", L"IviStandardRootDir",
                              WideFromUtf8(root)),
            S_OK);
  // Without the company's own folder, the shared one.
  EXPECT_EQ(TraceComponentsFolder(), root + "/Components/Skelmond");
  // Creating the other Components subfolder on disk switches the result to it, so the disk decides
  // which of the two folders is returned.
  std::filesystem::create_directories(root + "/Components/Vandrel");
  EXPECT_EQ(TraceComponentsFolder(), root + "/Components/Vandrel");
}

TEST(TraceStylesheet, LinksAreFileUrisWithEveryOtherBytePercentEncoded) {
  // Space, quote, <, &, >, %, #, ? and both UTF-8 bytes of é become %XX with upper-case hex, while
  // letters, dots and slashes stay as they are.
  EXPECT_EQ(FileUri("/opt/ivi/trace.xslt"), "file:///opt/ivi/trace.xslt");
  EXPECT_EQ(FileUri("/a b/\"<&>%#?\xC3\xA9.xslt"), "file:///a%20b/%22%3C%26%3E%25%23%3F%C3%A9.xslt");
}

TEST(TraceFileErrors, ErrnoValuesMapToOneHresultEach) {
  struct Row {
    int line;
    int error;
    HRESULT hr;
  };
  // Some errno values share one HRESULT: ENOENT with ENOTDIR, and EACCES with EROFS. EPROTO gives
  // E_FAIL.
  const Row rows[] = {
      {__LINE__, ENOENT, MakeHResult(0x80070003u)},  {__LINE__, ENOTDIR, MakeHResult(0x80070003u)},
      {__LINE__, EACCES, MakeHResult(0x80070005u)},  {__LINE__, EROFS, MakeHResult(0x80070005u)},
      {__LINE__, ENAMETOOLONG, kTraceNameTooLong},   {__LINE__, ELOOP, kTraceNotRegularFile},
      {__LINE__, EEXIST, kTraceFileExists},          {__LINE__, ENOSPC, MakeHResult(0x80070070u)},
      {__LINE__, ENOMEM, E_OUTOFMEMORY},             {__LINE__, EPROTO, E_FAIL},
      {__LINE__, EFBIG, MakeHResult(0x800700DFu)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(TraceFileErrorFromErrno(row.error).hr, row.hr);
  }
}

}  // namespace
