// The store's scan before parsing, against libxml2 itself: whatever the scan
// admits, the parser meets within the same bounds. The input is parsed as the
// store's reader parses it (no network, stopped at a document type), once as
// the reader does and once recovering from errors, since a parser that has
// met an error still reads the rest of the file; the parser's own events are
// counted each time:
// - at most kIviMaxStoreElements elements;
// - at most kIviMaxStoreElementAttributes attributes on one element, its
//   namespace declarations included;
// - at most kIviMaxStoreNamespaceDeclarations namespace declarations in all.
#include <libxml/parser.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "configserver/store_shape_scan.h"
#include "ivi_config_store.h"

namespace {

struct Counts {
  size_t elements = 0;
  size_t most_attributes = 0;
  size_t namespace_declarations = 0;
};

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "the scan admitted a file past a bound: %s\n", what);
  std::abort();
}

void CountElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int namespaces, const xmlChar**,
                  int attributes, int, const xmlChar**) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  auto& counts = *static_cast<Counts*>(parser->_private);
  ++counts.elements;
  counts.namespace_declarations += static_cast<size_t>(namespaces);
  counts.most_attributes = std::max(counts.most_attributes, static_cast<size_t>(attributes + namespaces));
}

void StopAtDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

Counts Parse(std::string_view bytes, int options) {
  Counts counts;
  xmlParserCtxt* parser = xmlNewParserCtxt();
  if (!parser) return counts;
  // Only elements are seen, as in the reader: no text or tree is collected.
  parser->sax->startElementNs = CountElement;
  parser->sax->endElementNs = nullptr;
  parser->sax->characters = nullptr;
  parser->sax->ignorableWhitespace = nullptr;
  parser->sax->cdataBlock = nullptr;
  parser->sax->comment = nullptr;
  parser->sax->processingInstruction = nullptr;
  parser->sax->reference = nullptr;
  parser->sax->internalSubset = StopAtDocumentType;
  parser->_private = &counts;
  xmlFreeDoc(xmlCtxtReadMemory(parser, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options));
  xmlFreeParserCtxt(parser);
  return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size > size_t{kIviMaxStoreFileBytes} || !StoreShapeFault(bytes).empty()) return 0;
  constexpr int kReaderOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  for (const int options : {kReaderOptions, kReaderOptions | XML_PARSE_RECOVER}) {
    const Counts counts = Parse(bytes, options);
    Check(counts.elements <= size_t{kIviMaxStoreElements}, "elements");
    Check(counts.most_attributes <= size_t{kIviMaxStoreElementAttributes}, "attributes of one element");
    Check(counts.namespace_declarations <= size_t{kIviMaxStoreNamespaceDeclarations}, "namespace declarations");
  }
  return 0;
}
