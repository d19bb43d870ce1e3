#include "cardlibrarysearch.h"

#include "rootonlypath.h"

#include <cstdlib>
#include <sys/auxv.h>
#include <system_error>

std::vector<std::filesystem::path> cardLibraryFolders(const char *ldLibraryPath, bool secure,
    const std::filesystem::path &programFile, const std::filesystem::path &programToLibrary)
{
    std::vector<std::filesystem::path> folders;
    if (ldLibraryPath && !secure) {
        // The loader splits the variable at colons and at semicolons alike.
        std::string_view rest = ldLibraryPath;
        for (;;) {
            const std::size_t end = rest.find_first_of(":;");
            const std::string_view entry = rest.substr(0, end);
            if (!entry.empty() && entry.front() == '/')
                folders.emplace_back(entry);
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
    // /proc/self/exe names the real file, with every link resolved, so the
    // ".." in the relative path cannot be led astray by a link.
    if (programFile.is_absolute())
        folders.push_back((programFile.parent_path() / programToLibrary).lexically_normal());
    return folders;
}

std::vector<std::filesystem::path> processCardLibraryFolders()
{
    std::error_code error;
    const std::filesystem::path programFile
        = std::filesystem::read_symlink("/proc/self/exe", error);
    return cardLibraryFolders(std::getenv("LD_LIBRARY_PATH"), getauxval(AT_SECURE) != 0,
        error ? std::filesystem::path() : programFile, TARNWELL_PROGRAM_TO_LIBRARY);
}

std::optional<std::filesystem::path> findCardLibrary(
    const std::vector<std::filesystem::path> &folders, std::string_view fileName,
    std::vector<std::string> *refusedAsRoot)
{
    for (const std::filesystem::path &folder : folders) {
        const std::filesystem::path file = folder / fileName;
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            continue;
        if (refusedAsRoot) {
            if (std::string reason = rootOnlyReason(file); !reason.empty()) {
                refusedAsRoot->push_back(file.native() + ": " + reason);
                continue;
            }
        }
        std::filesystem::path real = std::filesystem::canonical(file, error);
        if (!error)
            return real;
    }
    return std::nullopt;
}

std::string folderList(const std::vector<std::filesystem::path> &folders)
{
    std::string list;
    for (const std::filesystem::path &folder : folders) {
        if (!list.empty())
            list += ", ";
        list += folder.native();
    }
    return list.empty() ? "no folder" : list;
}
