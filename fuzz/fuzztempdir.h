#pragma once
// A folder of its own for the fuzz targets that read files, made once per process; each
// input is written to a file in it before the reader runs.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

inline const QTemporaryDir &fuzzTempDir()
{
    static const QTemporaryDir dir;
    return dir;
}

// Writes `bytes` to `name` in the folder; the file's path.
inline QString writeFuzzFile(const QString &name, const QByteArray &bytes)
{
    const QString path = fuzzTempDir().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        abort();
    return path;
}
