// Reads a store file into its element tree. The file is XML read without
// network access, without loading a DTD and without substituting entities;
// a document type declaration stops the reading.
#pragma once

#include <memory>
#include <string>

#include "configserver/store_element.h"

// The tree of the file at path. Throws StoreError with E_IVICONFIG_LOAD_FAILED
// when the path is empty, the file cannot be read, passes a bound of its
// size, elements or attributes, is not well-formed, has a document type
// declaration, or its root is not IviConfigStore.
std::shared_ptr<const StoreElement> ReadStoreFile(const std::string& path);
