#include "kernellog.h"

#include "filedescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The log's ring holds a few megabytes at most.
constexpr std::size_t kLogLimit = 16 << 20;

std::string readLog(const std::filesystem::path &log)
{
    const FileDescriptor file = FileDescriptor::open(log, O_RDONLY | O_NONBLOCK);
    if (!file)
        return {};
    // /dev/kmsg gives one record per read, into a buffer that holds it whole.
    std::string text;
    char buffer[8192];
    while (text.size() < kLogLimit) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
            if (text.back() != '\n')
                text += '\n';
            continue;
        }
        // EPIPE: records were overwritten while reading; the next read goes on.
        if (count < 0 && (errno == EINTR || errno == EPIPE))
            continue;
        break;
    }
    return text;
}

} // namespace

std::string latestKernelMessage(
    const std::function<bool(std::string_view text)> &matches, const std::filesystem::path &log)
{
    const std::string records = readLog(log);
    std::string_view rest = records;
    std::string latest;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        const std::size_t textStart = line.find(';');
        if (line.empty() || line.front() == ' ' || textStart == std::string_view::npos)
            continue;
        line.remove_prefix(textStart + 1);
        if (matches(line))
            latest = line;
    }
    return latest;
}
