// Store files of the shapes that the store's bounds on elements, attributes
// and namespace declarations are about, sized by the caller: at a bound, or
// one past it.
#pragma once

#include <cstddef>
#include <string>

// A store of elements elements in all: the root and elements - 1 children,
// each child with attributes distinct attributes of empty value.
std::string StoreOfElements(size_t elements, size_t attributes);

// A store whose driver session "Ranges" holds one virtual name with ranges
// ranges, each of which gives no name (its maximum is below its minimum).
std::string StoreOfRanges(size_t ranges);

// A store whose root holds levels nested elements, each declaring
// declarations namespaces (prefix "a" first, then "n1", "n2"...), and in the
// innermost children elements with attributes attributes each, all in the
// namespace of prefix: the parser's lookup of "a", or of a prefix declared
// nowhere, passes every other declaration.
std::string StoreOfNamespaces(size_t levels, size_t declarations, size_t children, size_t attributes,
                              const std::string& prefix = "a");
