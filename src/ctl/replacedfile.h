#pragma once

#include <cstdio>
#include <string>

// A file put in place whole or not at all: written beside its name as
// NAME.part and renamed over it by commit(), so that a reader never sees
// half of it; the part goes away when the file is dropped uncommitted.
class ReplacedFile
{
public:
    explicit ReplacedFile(std::string path);
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile &) = delete;
    ReplacedFile &operator=(const ReplacedFile &) = delete;

    // Empty when the part is open; else why it is not, naming the file.
    const std::string &error() const { return m_error; }
    void line(const std::string &text);
    // Gives what went wrong, or nothing when the file is in place.
    std::string commit();

private:
    std::string m_path;
    std::string m_part;
    std::FILE *m_file = nullptr;
    std::string m_error;
};
