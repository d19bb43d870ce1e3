#pragma once

// The library's own reasons for a failure, where no errno names it. Every
// function that gives an errno may give one of these instead; none is an
// errno, all being negative.

// A device file that is not a regular file, as every sysfs attribute is.
inline constexpr int kNotRegularFile = -11;
// An attribute file longer than an attribute can be (textfile.h).
inline constexpr int kTextTooLong = -12;
// The kernel took the mapping away during the access (SIGBUS).
inline constexpr int kMappingWithdrawn = -1;
// A regular file in place of the BAR's sysfs file ends before the BAR does.
inline constexpr int kFileTooShort = -2;
