#include "configserver/store_file_reader.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "configserver/store_error.h"
#include "ivi_config_store.h"
#include "platform/text_encoding.h"
#include "platform/white_space.h"

namespace {

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct ParserFree {
  void operator()(xmlParserCtxt* parser) const { xmlFreeParserCtxt(parser); }
};
struct DocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct TextFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
struct FileClose {
  void operator()(const int* fd) const { close(*fd); }
};

[[noreturn]] void Fail(const std::string& path, std::wstring_view why) {
  throw StoreError(E_IVICONFIG_LOAD_FAILED,
                   L"The configuration store \"" + NarrowToWide(path) + L"\" cannot be loaded: " + std::wstring(why));
}

// libxml2 hands out valid UTF-8.
std::wstring FromUtf8(const xmlChar* text) {
  std::wstring wide;
  if (!text) return wide;
  int left = static_cast<int>(std::strlen(reinterpret_cast<const char*>(text)));
  while (left > 0) {
    int length = left;
    const int code_point = xmlGetUTF8Char(text, &length);
    if (code_point < 0) break;
    wide.push_back(static_cast<wchar_t>(code_point));
    text += length;
    left -= length;
  }
  return wide;
}

// The SAX event of "<!DOCTYPE": nothing after it is read, so no entity of
// the file is declared, loaded or expanded.
void StopAtDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

void Convert(const xmlNode& node, StoreElement* element) {
  element->name = FromUtf8(node.name);
  for (const xmlAttr* attribute = node.properties; attribute; attribute = attribute->next) {
    const std::unique_ptr<xmlChar, TextFree> value(xmlNodeListGetString(node.doc, attribute->children, 1));
    element->attributes.emplace_back(FromUtf8(attribute->name), FromUtf8(value.get()));
  }
  for (const xmlNode* child = node.children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    Convert(*child, &element->children.emplace_back());
  }
}

std::wstring ParseErrorText(xmlParserCtxt* parser) {
  const xmlError* error = xmlCtxtGetLastError(parser);
  if (!error || !error->message) return L"it is not well-formed XML.";
  std::wstring text = NarrowToWide(error->message);
  while (!text.empty() && IsBlankOrLineEnd(text.back())) text.pop_back();
  return L"line " + std::to_wstring(error->line) + L": " + text + L".";
}

// The file's bytes, never more than the bound: its size is checked first, and
// the reading stops at the bound too, since a file may grow while it is read.
std::string ReadBoundedFile(int fd, off_t size, const std::string& path) {
  constexpr size_t kBound = kIviMaxStoreFileBytes;
  const std::wstring too_large = L"it is larger than " + std::to_wstring(kBound) + L" bytes.";
  if (size > off_t{kBound}) Fail(path, too_large);
  // One byte more than the size, so that the first read usually meets the end;
  // some files (as under /proc) report no size at all.
  std::string bytes(std::max(static_cast<size_t>(size), size_t{4096}) + 1, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > kBound) Fail(path, too_large);
      bytes.resize(std::min(bytes.size() * 2, kBound + 1));
    }
    const ssize_t got = read(fd, bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    if (got > 0) {
      used += static_cast<size_t>(got);
    } else if (errno != EINTR) {
      Fail(path, NarrowToWide(std::strerror(errno)) + L".");
    }
  }
  if (used > kBound) Fail(path, too_large);
  bytes.resize(used);
  return bytes;
}

}  // namespace

std::shared_ptr<const StoreElement> ReadStoreFile(const std::string& path) {
  if (path.empty()) throw StoreError(E_IVICONFIG_LOAD_FAILED, L"No configuration store location is set.");
  static std::once_flag initialised;
  std::call_once(initialised, xmlInitParser);

  // Not blocking, so that a pipe or device is refused instead of waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) Fail(path, NarrowToWide(std::strerror(errno)) + L".");
  const std::unique_ptr<const int, FileClose> file(&fd);
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) Fail(path, L"it is not a file.");
  const std::string bytes = ReadBoundedFile(fd, status.st_size, path);

  const std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
  if (!parser) throw std::bad_alloc();
  parser->sax->internalSubset = StopAtDocumentType;
  const std::unique_ptr<xmlDoc, DocumentFree> document(
      xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kParseOptions));
  if (parser->errNo == XML_ERR_USER_STOP) Fail(path, L"a document type declaration is not accepted.");
  if (!document) Fail(path, ParseErrorText(parser.get()));

  const xmlNode* root = xmlDocGetRootElement(document.get());
  auto tree = std::make_shared<StoreElement>();
  if (root) Convert(*root, tree.get());
  if (tree->name != L"IviConfigStore") Fail(path, L"its root element is not IviConfigStore.");
  return tree;
}
