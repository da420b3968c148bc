#pragma once
// A list of text lines whose Text joins them, each ended by CR LF, as the platform's string lists do.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TStrings {
public:
    QString Text() const;
    void SetText(const QString& text);
    // The lines SetText makes of UTF-8 text, counted on its bytes without making them.
    static int CountLines(const QByteArray& utf8);
    const QStringList& Lines() const { return lines_; }
    int Count() const { return int(lines_.size()); }
    void Clear() { lines_.clear(); }

private:
    QStringList lines_;
};
