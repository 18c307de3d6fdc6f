// The formatted I/O engine as its users see it: the printf side
// (printf/printf_engine.h: VPrintf, Printf, VFormatToString, CCStringWriter)
// and the scanf side (scanf/scanf_engine.h: VScanf, Scanf), both over an
// IIoBuffer such as the instrument buffer (buffer/instr_buffer.h).
#pragma once

#include "formattedio/printf/printf_engine.h"
#include "formattedio/scanf/scanf_engine.h"
