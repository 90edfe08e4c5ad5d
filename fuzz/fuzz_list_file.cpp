// readListFile on raw bytes, through a real file.
#include "lists/lists.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz_list_file_%1.txt").arg(::getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const ListReadResult read = readListFile(path);
    if (read.ok) {
        // The lines and their terminators account for every decoded character.
        const ListTextResult text = decodeListBytes(QByteArray(reinterpret_cast<const char *>(data), int(size)));
        if (!text.ok || read.lines != splitListText(text.text))
            __builtin_trap();
        convertListLines(read.lines);
    } else if (read.error.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
