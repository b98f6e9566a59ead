#pragma once
#include <QString>
#include <memory>

class QLockFile;

// Detects a running copy of the program with a lock file in the user's runtime folder.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance();
    // True when no other copy holds the lock; this copy then holds it until destroyed.
    bool tryAcquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};
