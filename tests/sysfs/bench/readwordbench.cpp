// The cost of a word through PLX9052_ReadWord against the bare access it
// ends in: a volatile load from a mapping of the same resource3 file, and a
// 2-byte pread on it.
#include "filedescriptor.h"
#include "fixturetree.h"
#include "libraryhandle.h"
#include "mapping.h"
#include "plx9052.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kOffset = 0x10;

// One fixture card, opened through the built library as the program opens it.
class OpenedCard
{
public:
    explicit OpenedCard(FixtureBarKind kind)
    {
        m_bar = m_tree.addPlxCard(QStringLiteral("0000:03:00.0"), kind);
        qputenv("VORDA_SYSFS_ROOT", m_tree.deviceFolder().toLocal8Bit());
        std::string error;
        m_library = LibraryHandle::open(VORDA_SYSFS_LIBRARY, error);
        if (!m_library || !m_tree.isValid())
            std::abort();
        m_readWord = reinterpret_cast<decltype(&PLX9052_ReadWord)>(
            m_library.symbol("PLX9052_ReadWord", error));
        m_close
            = reinterpret_cast<decltype(&PLX9052_Close)>(m_library.symbol("PLX9052_Close", error));
        const auto open
            = reinterpret_cast<decltype(&PLX9052_Open)>(m_library.symbol("PLX9052_Open", error));
        if (!m_readWord || !m_close || !open || !open(&m_handle, 0x10b5, 0x9050, 0, 0))
            std::abort();
    }
    ~OpenedCard() { m_close(m_handle); }

    int16_t readWord() const { return m_readWord(m_handle, 3, kOffset); }
    std::string resourcePath() const
    {
        return m_tree.resourcePath(QStringLiteral("0000:03:00.0"), 3).toStdString();
    }
    const FixtureBar &bar() const { return m_bar; }

private:
    FixtureTree m_tree;
    FixtureBar m_bar;
    LibraryHandle m_library;
    decltype(&PLX9052_ReadWord) m_readWord = nullptr;
    decltype(&PLX9052_Close) m_close = nullptr;
    int32_t m_handle = 0;
};

void readWordMapped(benchmark::State &state)
{
    const OpenedCard card(FixtureBarKind::Memory);
    for (auto _ : state)
        benchmark::DoNotOptimize(card.readWord());
}
BENCHMARK(readWordMapped);

void bareVolatileLoad(benchmark::State &state)
{
    const OpenedCard card(FixtureBarKind::Memory);
    const FileDescriptor file = FileDescriptor::open(card.resourcePath(), O_RDWR);
    const Mapping mapping = Mapping::map(file.get(), 4096);
    if (!mapping)
        std::abort();
    const auto word = reinterpret_cast<volatile uint16_t *>(
        mapping.bytes() + card.bar().start % 4096 + kOffset);
    for (auto _ : state)
        benchmark::DoNotOptimize(*word);
}
BENCHMARK(bareVolatileLoad);

void readWordIo(benchmark::State &state)
{
    const OpenedCard card(FixtureBarKind::Io);
    for (auto _ : state)
        benchmark::DoNotOptimize(card.readWord());
}
BENCHMARK(readWordIo);

void barePread(benchmark::State &state)
{
    const OpenedCard card(FixtureBarKind::Io);
    const FileDescriptor file = FileDescriptor::open(card.resourcePath(), O_RDWR);
    uint16_t word = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pread(file.get(), &word, sizeof word, kOffset));
        benchmark::DoNotOptimize(word);
    }
}
BENCHMARK(barePread);

} // namespace

BENCHMARK_MAIN();
