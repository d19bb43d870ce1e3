#include "decodedregister.h"

#include <cstdio>

std::string meaningLine(const DecodedRegister &decoded)
{
    std::string line;
    for (const RegisterField &field : decoded.fields) {
        if (field.meaning.empty())
            continue;
        line += (line.empty() ? "" : ", ") + field.meaning;
    }
    return line;
}

std::string hex32(uint32_t value)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}
