#include "configserver/store_file_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <mutex>
#include <string>

#include "configserver/store_error.h"
#include "ivi_config_store.h"
#include "platform/bounded_file.h"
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

}  // namespace

std::shared_ptr<const StoreElement> ReadStoreFile(const std::string& path) {
  if (path.empty()) throw StoreError(E_IVICONFIG_LOAD_FAILED, L"No configuration store location is set.");
  static std::once_flag initialised;
  std::call_once(initialised, xmlInitParser);

  // The store's path may well be a link to a file that lies elsewhere.
  constexpr size_t kBound = kIviMaxStoreFileBytes;
  std::string bytes;
  const FileReadResult read = ReadBoundedFile(path, kBound, FinalLink::Follow, &bytes);
  if (!read.Ok()) Fail(path, DescribeFileReadFault(read, kBound));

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
