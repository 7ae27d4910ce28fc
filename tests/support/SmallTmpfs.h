#pragma once

#include "support/RequireService.h"

#include <QString>
#include <QTemporaryDir>

// A small tmpfs mounted on a temporary folder while this object lives: a real
// filesystem that fills up. Mounting needs the right to (root, as here and in
// CI); check isMounted() and fail or skip with TOVRIN_REQUIRE_TMPFS.
class SmallTmpfs {
public:
    explicit SmallTmpfs(qint64 bytes = 512 * 1024);
    // Makes the filesystem read-only from now on.
    bool makeReadOnly();
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }

    // Takes up every byte left with the file ".filler"; true when it is full.
    bool fill();
    // Removes the filler again.
    void makeRoom();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

// Under CI a missing tmpfs fails the test; elsewhere it skips it.
#define TOVRIN_REQUIRE_TMPFS(fs) TOVRIN_REQUIRE_SERVICE((fs).isMounted(), "no tmpfs: " + (fs).error())
