#pragma once

#include <QString>

#include <cstdint>

// One file of a burn: its path and its size in bytes.
class QVFileInfo {
public:
    QVFileInfo() = default;
    QVFileInfo(const QString& path, std::uint64_t size)
        : mPath(path)
        , mByte(size)
    {
    }

    void setPath(const QString& path) { mPath = path; }
    QString getFileName() const { return mPath; }
    void setSize(std::uint64_t size) { mByte = size; }
    std::uint64_t getFileSize() const { return mByte; }

private:
    QString mPath;
    std::uint64_t mByte = 0;
};
