#pragma once

#include <cstdint>

// One 16-bit word at position in a file, moved by a single pread or pwrite
// so that the kernel sees one 2-byte access, in PCI's byte order,
// little-endian. Configuration space and VFIO's regions hold that order on
// every host; sysfs's I/O resource files hold the host's, the same on the
// little-endian hosts that the mapped accesses (mappedword.h) assume. Both
// give 0, the errno of a failure, or EIO when fewer than two bytes moved; a
// read that fails leaves word alone. The sized ones move width bytes (1, 2
// or 4) the same way, the value in the low bytes.
int readFileWord(int descriptor, uint64_t position, uint16_t &word);
int writeFileWord(int descriptor, uint64_t position, uint16_t value);
int readFileSized(int descriptor, uint64_t position, int width, uint32_t &value);
int writeFileSized(int descriptor, uint64_t position, int width, uint32_t value);
