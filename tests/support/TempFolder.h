#pragma once
#include <QTemporaryDir>

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    QString path() const { return dir_.path(); }
    QString sub(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};
