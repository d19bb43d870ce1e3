#include "replacedfile.h"

#include "shown.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

ReplacedFile::ReplacedFile(std::string path)
    : m_path(std::move(path))
    , m_part(m_path + ".part")
    , m_file(std::fopen(m_part.c_str(), "we"))
{
    if (!m_file)
        m_error = "cannot write " + shown(m_part) + ": " + std::strerror(errno);
}

ReplacedFile::~ReplacedFile()
{
    if (!m_file)
        return;
    std::fclose(m_file);
    ::unlink(m_part.c_str());
}

void ReplacedFile::line(const std::string &text)
{
    if (!m_file)
        return;
    std::fputs(text.c_str(), m_file);
    std::fputc('\n', m_file);
}

std::string ReplacedFile::commit()
{
    if (!m_file)
        return m_error;
    const bool written = std::ferror(m_file) == 0;
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    if (!written || closed != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(m_part.c_str());
        return "cannot write " + shown(m_part) + ": " + reason;
    }
    if (std::rename(m_part.c_str(), m_path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(m_part.c_str());
        return "cannot put " + shown(m_path) + " in place: " + reason;
    }
    return {};
}
