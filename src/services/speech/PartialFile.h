#pragma once

#include <QString>

// A file being downloaded: created next to where it will live, written with
// every failure reported as it happens (a full disk, a file-size limit), and
// either moved into place whole or removed. Nothing half-written stays behind.
class PartialFile {
public:
    PartialFile() = default;
    ~PartialFile();  // removes the file unless it was installed
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Creates "<folder>/<prefix>XXXXXX"; false with error() set when it can't.
    bool create(const QString& folder, const QString& prefix);
    // Appends all of `data`; false with error() set when it can't be written.
    bool write(const char* data, qint64 size);
    // Puts the written data on disk and moves the file to `target`, replacing
    // what was there; false with error() set when that fails.
    bool install(const QString& target);

    QString path() const { return m_path; }
    QString error() const { return m_error; }

private:
    void fail(int error);
    void close();

    int m_fd = -1;
    QString m_path;
    QString m_error;
    bool m_installed = false;
};
