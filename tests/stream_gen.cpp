// Writes test streams to standard output without touching the disk.
//   stream_gen repeat TEXT COUNT   TEXT and a line feed, COUNT times
//   stream_gen huge                past 4 GiB: 70 sample lines, each followed by a line of
//                                  64 MiB; a line that is not UTF-8; a sample line; and a
//                                  line of 1.1 GiB without terminator
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

void put(const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n <= 0)
            std::exit(1);
        data += n;
        size -= size_t(n);
    }
}

void put(const std::string &text)
{
    put(text.data(), text.size());
}

void repeated(char c, long long count)
{
    static const std::string chunk(1 << 20, 'x');
    std::string block(chunk.size(), c);
    for (; count > 0; count -= (long long)block.size())
        put(block.data(), size_t(count < (long long)block.size() ? count : (long long)block.size()));
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "repeat") == 0) {
        const std::string line = std::string(argv[2]) + "\n";
        std::string block;
        while (block.size() < (1 << 16))
            block += line;
        const long long perBlock = (long long)(block.size() / line.size());
        for (long long left = std::atoll(argv[3]); left > 0; left -= perBlock)
            put(block.data(), size_t(left < perBlock ? left : perBlock) * line.size());
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "huge") == 0) {
        for (int i = 0; i < 70; ++i) {
            put("40539189 3677506\n");
            repeated('x', 64LL << 20);
            put("\n");
        }
        put("\xff 1\n");
        put("40538402 3678624\n");
        repeated('y', 1100LL << 20);
        return 0;
    }
    std::fputs("usage: stream_gen repeat TEXT COUNT | stream_gen huge\n", stderr);
    return 2;
}
