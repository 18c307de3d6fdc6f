#include "configserver/store_file_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "configserver/store_error.h"
#include "configserver/store_shape_scan.h"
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
std::wstring FromUtf8(const xmlChar* text, int left) {
  std::wstring wide;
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
std::wstring FromUtf8(const xmlChar* text) {
  return text ? FromUtf8(text, static_cast<int>(std::strlen(reinterpret_cast<const char*>(text)))) : L"";
}

// The SAX event of "<!DOCTYPE": nothing after it is read, so no entity of
// the file is declared, loaded or expanded.
void StopAtDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

// The tree built from the parser's events, without the parser's own tree:
// the open elements from the root down (each the last child of the one
// above it, so that adding a child moves none of them).
struct TreeBuilder {
  StoreElement root;
  bool rooted = false;
  bool out_of_memory = false;
  std::vector<StoreElement*> open;
};

// The parser leaves a reference in a value for its tree to replace; the
// same functions of libxml2 replace it here.
std::wstring AttributeValue(xmlDoc* document, const xmlChar* begin, const xmlChar* end) {
  const auto length = static_cast<int>(end - begin);
  if (!std::memchr(begin, '&', static_cast<size_t>(length))) return FromUtf8(begin, length);
  xmlNode* nodes = xmlStringLenGetNodeList(document, begin, length);
  const std::unique_ptr<xmlChar, TextFree> text(xmlNodeListGetString(document, nodes, 1));
  xmlFreeNodeList(nodes);
  return FromUtf8(text.get());
}

void AddElement(xmlParserCtxt* parser, TreeBuilder& builder, const xmlChar* name, int attribute_count,
                const xmlChar** attributes) {
  StoreElement* element = builder.open.empty() ? &builder.root : &builder.open.back()->children.emplace_back();
  builder.rooted = true;
  builder.open.push_back(element);
  element->name = FromUtf8(name);
  element->attributes.reserve(static_cast<size_t>(attribute_count));
  // Five pointers an attribute: local name, prefix, URI, value, value end.
  for (int index = 0; index < attribute_count; ++index) {
    const xmlChar* const* attribute = attributes + index * 5;
    element->attributes.emplace_back(FromUtf8(attribute[0]), AttributeValue(parser->myDoc, attribute[3], attribute[4]));
  }
}

// No exception may unwind through libxml2: a failed allocation stops the
// parser and is thrown again once it has returned.
void StartElement(void* context, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
                  int attribute_count, int, const xmlChar** attributes) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  auto& builder = *static_cast<TreeBuilder*>(parser->_private);
  if (builder.open.empty() && builder.rooted) return;  // a second root: the parse fails
  try {
    AddElement(parser, builder, name, attribute_count, attributes);
  } catch (const std::bad_alloc&) {
    builder.out_of_memory = true;
    xmlStopParser(parser);
  }
}

void EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto& builder = *static_cast<TreeBuilder*>(static_cast<xmlParserCtxt*>(context)->_private);
  if (!builder.open.empty()) builder.open.pop_back();
}

// Only the elements and their attributes are kept: text, comments and
// processing instructions are not even collected.
void BuildTreeOnly(xmlSAXHandler* sax) {
  sax->startElementNs = StartElement;
  sax->endElementNs = EndElement;
  sax->characters = nullptr;
  sax->ignorableWhitespace = nullptr;
  sax->cdataBlock = nullptr;
  sax->comment = nullptr;
  sax->processingInstruction = nullptr;
  sax->reference = nullptr;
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
  if (const std::wstring fault = StoreShapeFault(bytes); !fault.empty()) Fail(path, fault);

  const std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
  if (!parser) throw std::bad_alloc();
  parser->sax->internalSubset = StopAtDocumentType;
  BuildTreeOnly(parser->sax);
  TreeBuilder builder;
  parser->_private = &builder;
  // The document holds no element: it tells only that the text is well-formed.
  const std::unique_ptr<xmlDoc, DocumentFree> document(
      xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kParseOptions));
  if (builder.out_of_memory) throw std::bad_alloc();
  if (parser->errNo == XML_ERR_USER_STOP) Fail(path, L"a document type declaration is not accepted.");
  if (!document) Fail(path, ParseErrorText(parser.get()));
  if (builder.root.name != L"IviConfigStore") Fail(path, L"its root element is not IviConfigStore.");
  return std::make_shared<StoreElement>(std::move(builder.root));
}
