#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

enum class FieldWidth { Bits16, Bits32 };

// Reads a box's text as a hexadecimal number without prefix: blanks, tabs
// and line feeds are ignored wherever they stand, the digits run up to the
// first other character, and no digit reads as 0. Up to FFFF the digits are a
// 16-bit two's-complement number (FFFF is -1), above it a 32-bit one. Nothing
// when the value does not fit the width asked for, or lies above FFFFFFFF.
std::optional<int32_t> ReadHexField(QStringView text, FieldWidth width);
