/*
 * Helpers for the trace tests: a temporary current folder whose XML trace files can be listed and
 * checked, whole-file reads, a bounded wait for a child process, and a libxml2 document wrapper.
 * XmlDocument parses once in its constructor. Eval, Number and MatchesTraceSchema then query that
 * tree, and the schema check tests the root element's name before validating against the embedded
 * RELAX NG grammar.
 */
#include "trace_test_support.h"

#include <libxml/parser.h>
#include <libxml/relaxng.h>
#include <libxml/xpath.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// The trace file: records in order In parameters, nested records, Out
// parameters, one HRESULT, one Execution; the attribute forms.
constexpr char kTraceSchema[] = R"(
<grammar xmlns="http://relaxng.org/ns/structure/1.0"
         datatypeLibrary="http://www.w3.org/2001/XMLSchema-datatypes">
  <start>
    <choice>
      <element name="TraceRecords"><zeroOrMore><ref name="method"/></zeroOrMore></element>
      <ref name="method"/>
    </choice>
  </start>
  <define name="method">
    <element name="Method">
      <attribute name="Name"/>
      <attribute name="Interface"/>
      <attribute name="StartTime">
        <data type="string"><param name="pattern">[0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}:[0-9]{1,3}</param></data>
      </attribute>
      <attribute name="Thread"><data type="unsignedInt"/></attribute>
      <attribute name="Timestamp"><data type="unsignedLong"/></attribute>
      <zeroOrMore><ref name="in-parameter"/></zeroOrMore>
      <zeroOrMore><ref name="method"/></zeroOrMore>
      <zeroOrMore><ref name="out-parameter"/></zeroOrMore>
      <element name="HRESULT">
        <attribute name="Value"><data type="string"><param name="pattern">0x[0-9A-F]{8}</param></data></attribute>
        <optional><attribute name="Message"/></optional>
      </element>
      <element name="Execution">
        <attribute name="ExecutionTime">
          <data type="string"><param name="pattern">[0-9]\.[0-9]{6}e[+\-][0-9]{2,3}</param></data>
        </attribute>
      </element>
    </element>
  </define>
  <define name="in-parameter">
    <element name="Parameter">
      <attribute name="Direction"><choice><value>In</value><value>InOut</value></choice></attribute>
      <ref name="parameter-content"/>
    </element>
  </define>
  <define name="out-parameter">
    <element name="Parameter">
      <attribute name="Direction"><choice><value>Out</value><value>InOut</value></choice></attribute>
      <ref name="parameter-content"/>
    </element>
  </define>
  <define name="parameter-content">
    <attribute name="Name"/>
    <choice>
      <group><attribute name="Value"/><attribute name="DataType"/></group>
      <group>
        <attribute name="NumDims"><data type="nonNegativeInteger"/></attribute>
        <optional>
          <attribute name="DimSizes"><data type="string"><param name="pattern">[0-9]+(,[0-9]+)*</param></data></attribute>
        </optional>
        <optional><attribute name="DataType"/></optional>
        <zeroOrMore>
          <element name="Element"><attribute name="Value"/><attribute name="DataType"/></element>
        </zeroOrMore>
      </group>
    </choice>
  </define>
</grammar>
)";

// This is the validator's structured-error callback: errors is the std::string passed as context,
// and each message is appended to it in turn.
void CollectError(void* errors, xmlErrorPtr error) {
  if (error && error->message) static_cast<std::string*>(errors)->append(error->message);
}

}  // namespace

ScopedCurrentFolder::ScopedCurrentFolder() {
  char previous[PATH_MAX];
  // The previous folder is saved before anything changes, so the destructor has a place to return
  // to.
  if (!getcwd(previous, sizeof previous)) throw std::runtime_error("getcwd failed");
  previous_ = previous;
  std::string pattern = (std::filesystem::temp_directory_path() / "vqtrace-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
  // The folder is removed only after the process has left it; when returning fails, the folder is
  // left in place.
  if (chdir(previous_.c_str()) != 0) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScopedCurrentFolder::FileNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  // directory_iterator yields entries in no set order, so the names are sorted for stable
  // comparisons; subfolders are listed too.
  std::sort(names.begin(), names.end());
  return names;
}

void ScopedCurrentFolder::ExpectTraceFilesWellFormed() const {
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    // is_regular_file follows links, so the is_symlink test is needed to skip a link to a regular
    // file.
    if (!entry.is_regular_file() || entry.is_symlink() || entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string text = ReadFileBytes(entry.path());
    const XmlDocument doc(text);
    EXPECT_TRUE(doc.Parsed());
    EXPECT_EQ(doc.Eval("name(/*)"), "TraceRecords");
    // The text must end with CRLF right after the root element, so nothing trails it; an empty
    // trace ends with <TraceRecords/>.
    EXPECT_TRUE(text.ends_with("</TraceRecords>\r\n") || text.ends_with("<TraceRecords/>\r\n"));
  }
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int WaitForChild(pid_t child, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // Polls every 10 ms without blocking. waitpid returns 0 while the child runs, so a 5-second
  // limit means about 500 polls.
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The blocking wait after SIGKILL reaps the child so none is left behind, and its status then
  // shows the kill.
  kill(child, SIGKILL);
  ADD_FAILURE() << "the child process did not end in time";
  return waitpid(child, &status, 0) == child ? status : -1;
}

// XML_PARSE_NONET keeps the parser off the network, and the other two flags silence libxml's
// messages. Text that is not well formed leaves doc_ null.
XmlDocument::XmlDocument(const std::string& text)
    : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), "trace.xml", nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}

std::string XmlDocument::Eval(const std::string& xpath) const {
  if (!doc_) return "<no document>";
  xmlXPathContextPtr context = xmlXPathNewContext(doc_.get());
  xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context);
  std::string text = "<bad xpath>";
  if (result) {
    // The result is converted by XPath's string() rules: a node set gives the text of its first
    // node, and an empty one gives an empty string.
    xmlChar* value = xmlXPathCastToString(result);
    text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    xmlXPathFreeObject(result);
  }
  xmlXPathFreeContext(context);
  return text;
}

// Text that is not a number, such as "<no document>", gives 0.
double XmlDocument::Number(const std::string& xpath) const { return std::strtod(Eval(xpath).c_str(), nullptr); }

bool XmlDocument::MatchesTraceSchema(std::string* errors, bool single_record) const {
  // errors must not be null, since every failing path writes to it.
  if (!doc_) {
    errors->assign("not well formed");
    return false;
  }
  const std::string root = single_record ? "Method" : "TraceRecords";
  // The schema's start accepts either root, so the root is checked here first to tell a file of
  // records from a single Method record.
  if (Eval("name(/*)") != root) {
    errors->assign("the root is no " + root);
    return false;
  }
  // Subtracting one from sizeof leaves out the terminating NUL. The schema is parsed again on each
  // call.
  xmlRelaxNGParserCtxtPtr parser = xmlRelaxNGNewMemParserCtxt(kTraceSchema, sizeof kTraceSchema - 1);
  xmlRelaxNGPtr schema = xmlRelaxNGParse(parser);
  xmlRelaxNGFreeParserCtxt(parser);
  if (!schema) {
    errors->assign("schema does not parse");
    return false;
  }
  xmlRelaxNGValidCtxtPtr validator = xmlRelaxNGNewValidCtxt(schema);
  xmlRelaxNGSetValidStructuredErrors(validator, CollectError, errors);
  // Only 0 means valid; libxml reports invalid documents and internal failures with other values.
  const bool valid = xmlRelaxNGValidateDoc(validator, doc_.get()) == 0;
  xmlRelaxNGFreeValidCtxt(validator);
  xmlRelaxNGFree(schema);
  return valid;
}
