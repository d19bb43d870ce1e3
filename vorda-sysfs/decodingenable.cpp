#include "decodingenable.h"

#include "report.h"
#include "textfile.h"

#include <string>
#include <utility>

DecodingEnable::~DecodingEnable()
{
    if (!m_turnedOn.empty())
        writeTextFile(m_turnedOn, "0\n");
}

DecodingEnable::DecodingEnable(DecodingEnable &&other) noexcept
    : m_turnedOn(std::exchange(other.m_turnedOn, {}))
{ }

DecodingEnable &DecodingEnable::operator=(DecodingEnable &&other) noexcept
{
    DecodingEnable old(std::move(*this));
    m_turnedOn = std::exchange(other.m_turnedOn, {});
    return *this;
}

std::optional<DecodingEnable> DecodingEnable::take(
    std::string_view device, const std::filesystem::path &enableFile)
{
    std::string state;
    if (const int error = readTextFile(enableFile, state); error != 0) {
        reportSystemError(device, "cannot read", enableFile, error);
        return std::nullopt;
    }
    // The file holds the kernel's enable count: 0 means off.
    if (state != "0\n" && state != "0")
        return DecodingEnable();
    if (const int error = writeTextFile(enableFile, "1\n"); error != 0) {
        reportSystemError(device, "cannot write 1 to", enableFile, error);
        return std::nullopt;
    }
    return DecodingEnable(enableFile);
}
