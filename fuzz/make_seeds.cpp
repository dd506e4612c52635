// Writes the generated seed corpora: make_seeds DIR gives DIR/page_range,
// DIR/recent_files and DIR/document, one file per seed.
#include <QDir>
#include <QFile>

#include <cstdio>

#include "hostile_input.h"

// Each target's folder is deleted and built again, while anything else in DIR is left alone. The
// result is 2 for a wrong argument count and 1 at the first folder or file that can't be written,
// with the targets already finished staying on disk.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char *target;
        std::vector<Seed> seeds;
    } corpora[] = {
        {"page_range", page_range_seeds()},
        {"recent_files", recent_files_seeds()},
        {"document", document_seeds()},
    };
    for (const auto &corpus : corpora) {
        const QString dir = root.filePath(QString::fromLatin1(corpus.target));
        // Emptied first, so that a seed since renamed or dropped does not linger.
        QDir(dir).removeRecursively();
        if (!QDir().mkpath(dir))
            return 1;
        for (const Seed &seed : corpus.seeds) {
            QFile f(QDir(dir).filePath(seed.name));
            // A short write counts as a failure too.
            if (!f.open(QIODevice::WriteOnly) || f.write(seed.bytes) != seed.bytes.size())
                return 1;
        }
        std::printf("%s: %zu seeds\n", corpus.target, corpus.seeds.size());
    }
    return 0;
}
