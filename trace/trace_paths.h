// The names of the trace file and of its stylesheet. Names arrive as wide
// text and become UTF-8 paths; a relative name is taken from the current
// directory, which only such a name needs. A name with a control character
// fails with kTraceInvalidName and a path of kMaxPathBytes or more with
// kTraceNameTooLong: neither is cut or changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "trace/trace_clock.h"
#include "trace/trace_file.h"

// The current directory of the process.
TraceFileResult TraceCurrentDirectory(std::string* folder);

// Whether a name stands for itself, with no folder placed before it.
bool IsAbsoluteTraceName(std::wstring_view name);

// The name as a message shows it: every control character becomes '?'.
std::wstring PrintableTraceName(std::wstring_view name);

// The TraceName as a path: ".xml" appended unless the last component's
// extension is ".xml" in any case, placed under `folder` unless absolute.
TraceFileResult ResolveTraceFileName(std::wstring_view name, std::string_view folder, std::string* path);

// The default trace file: "<identifier>_<YYYY-MM-DD_hh-mm-ss>.xml" under
// `folder`; from the second try on (`attempt` 2, 3, ...) "_<attempt>" stands
// before ".xml".
TraceFileResult DefaultTraceFileName(std::wstring_view identifier, const TraceLocalTime& time, int attempt,
                                     std::string_view folder, std::string* path);

// The folder of the IVI components that holds the stylesheet: the registry
// value "IviStandardRootDir" of HKEY_LOCAL_MACHINE "SOFTWARE\IVI", then
// "Components" and the company name of the driver module, or "Skelmond"
// instead when that folder does not exist. None without the registry value.
std::optional<std::string> TraceComponentsFolder();

// Where the stylesheet of a TraceTransform setting would stand: a bare name
// (empty: "trace") gets ".xslt" unless it has that extension and is looked for
// in the components folder (none without one); a name with a folder part is
// used as it stands, under `folder` when relative.
std::optional<std::string> TraceStylesheetPath(std::wstring_view transform,
                                               const std::optional<std::string>& components,
                                               std::string_view folder);

// "file://" and the absolute path, every byte outside the unreserved
// characters and "/" percent-encoded.
std::string FileUri(std::string_view absolute_path);
