#pragma once
// A list of text lines whose Text joins them, each ended by CR LF, as the platform's string lists do.
#include <QString>
#include <QStringList>

class TStrings {
public:
    QString Text() const;
    void SetText(const QString& text);
    const QStringList& Lines() const { return lines_; }
    int Count() const { return int(lines_.size()); }
    void Clear() { lines_.clear(); }

private:
    QStringList lines_;
};
