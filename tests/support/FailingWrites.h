#pragma once

// Writes that fail as they fail for users, also when the tests run as root (which ignores
// permission bits): a full disk, and a folder the user may not write to.

#include <juce_core/juce_core.h>

#include <csignal>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvtest
{
/** While it lives, files stop growing after a few bytes, as on a disk that fills up: a write
    stops short, and the next one fails (the system reports "File too large"). */
class ShortWrites
{
public:
    ShortWrites()
    {
        getrlimit (RLIMIT_FSIZE, &previousLimit);
        auto limit = previousLimit;
        limit.rlim_cur = 64;
        setrlimit (RLIMIT_FSIZE, &limit);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    }

    ~ShortWrites()
    {
        setrlimit (RLIMIT_FSIZE, &previousLimit);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previousLimit {};
    void (*previousHandler) (int) = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ShortWrites)
};

/** While it lives, the folder is read-only to this thread's file access, as a folder installed
    for all users is to an ordinary user: its mode loses the write bits and, when the tests run as
    root, the thread's file-system identity becomes "nobody", so that the bits count. Files in it
    can still be read. Check canWrite () before relying on it. */
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& f) : folder (f)
    {
        folder.setReadOnly (true);

        if (::geteuid() == 0)
            previousFileSystemUser = ::setfsuid (nobody);
    }

    ~ReadOnlyFolder()
    {
        if (previousFileSystemUser >= 0)
            ::setfsuid ((uid_t) previousFileSystemUser);

        folder.setReadOnly (false);
    }

    /** Whether a file can still be made in the folder (then the folder does not stand for an
        unwritable one). */
    bool canWrite() const
    {
        const auto probe = folder.getNonexistentChildFile ("probe", ".tmp", false);

        if (! probe.create().wasOk())
            return false;

        probe.deleteFile();
        return true;
    }

private:
    static constexpr uid_t nobody = 65534;

    juce::File folder;
    int previousFileSystemUser = -1;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyFolder)
};
} // namespace orvtest
