#pragma once
// One Tarnwick at a time in a database folder. A program working in a folder holds an advisory lock
// (flock) on the file tarnwick.lock inside it, with its process id written in the file, so that another
// program refused the folder can say who has it. The system lets the lock go when the program ends, also
// when it is killed. Within one process the lock of a folder is taken once and shared: every holder of the
// same folder (the same canonical path) counts, and the last one to let go releases it.
#include <QString>

class TFolderLock {
public:
    TFolderLock() = default; // holds nothing
    ~TFolderLock();
    TFolderLock(TFolderLock&& other) noexcept;
    TFolderLock& operator=(TFolderLock&& other) noexcept;
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    // Takes the folder's lock (making the folder when it is missing), or one more share of it when this
    // process holds it already. Raises Exception "<folder> is in use by another Tarnwick (pid N)" when
    // another process holds it, the folder as given with native separators; raises EFileError when the lock
    // file cannot be made, opened or locked, also when something other than a regular file has its name.
    static TFolderLock Take(const QString& folder);

    bool Held() const { return !key_.isEmpty(); }
    // Lets go of this share; the lock itself goes with the process's last share.
    void Release();

    // "tarnwick.lock"
    static QString FileName();

private:
    QString key_; // the folder's canonical path, empty when nothing is held
};
