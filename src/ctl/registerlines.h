#pragma once

#include "decodedregister.h"
#include "findings.h"
#include "output.h"

#include <vector>

// The registers as regs shows them and eeprom read shows an image's: each
// register with its value and meaning, each local space summed up, and the
// findings; with --json one line each. A region below 0 stands for an
// image, whose bits that the chip drives are not shown.
void printRegisters(Output &output, const BridgeRegisters &registers, int region,
    const std::vector<Finding> &findings);
void printFindings(Output &output, const std::vector<Finding> &findings);
