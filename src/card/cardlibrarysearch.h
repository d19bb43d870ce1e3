#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the program looks for the card library, in order: each absolute
// folder in LD_LIBRARY_PATH (empty and relative entries name the current
// folder or one below it, so they are skipped), unless the process runs with
// raised privileges; then the program's own library folder, programToLibrary
// from the folder of the program's real file. Nothing else, so that no file
// planted where the user stands is ever loaded.
//
// ldLibraryPath is nullptr when the variable is unset; programFile is empty
// when the program's location is unknown.
std::vector<std::filesystem::path> cardLibraryFolders(const char *ldLibraryPath, bool secure,
    const std::filesystem::path &programFile, const std::filesystem::path &programToLibrary);

// The folders for this process: its LD_LIBRARY_PATH, AT_SECURE and
// /proc/self/exe, and the library folder the build placed beside the program.
std::vector<std::filesystem::path> processCardLibraryFolders();

// The first of the folders that holds fileName as a file, by its absolute
// path with every link resolved, the file that is loaded; nothing when none
// does. With refusedAsRoot, for a process of root's, a file that another
// user could change (rootOnlyReason) is passed over, and why is added there.
std::optional<std::filesystem::path> findCardLibrary(
    const std::vector<std::filesystem::path> &folders, std::string_view fileName,
    std::vector<std::string> *refusedAsRoot = nullptr);

// "/a, /b": the folders as a reason names them.
std::string folderList(const std::vector<std::filesystem::path> &folders);
