#pragma once
#include <csignal>
#include <sys/resource.h>

// A full disk for the files this process writes while it lives: no regular file may grow past
// bytes (RLIMIT_FSIZE), and a write that would make it fails with EFBIG instead of raising
// SIGXFSZ. A write that straddles the limit writes the part below it, as on a disk that fills
// up during the write. Pipes and sockets are not touched, so the test's own output still goes
// out. The previous limit and signal action come back in the destructor.
//
//     {
//         FileSizeLimit full(4096);
//         ... the write under test ...
//     }
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_signalSet = sigaction(SIGXFSZ, &ignore, &m_oldAction) == 0;
        m_limitSet = getrlimit(RLIMIT_FSIZE, &m_oldLimit) == 0;
        if (m_limitSet) {
            struct rlimit limit = m_oldLimit;
            limit.rlim_cur = bytes;
            m_limitSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (m_limitSet)
            setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        if (m_signalSet)
            sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False when the limit could not be set (the test cannot show anything then).
    bool isActive() const { return m_limitSet && m_signalSet; }

private:
    struct rlimit m_oldLimit = {};
    struct sigaction m_oldAction = {};
    bool m_limitSet = false;
    bool m_signalSet = false;
};
