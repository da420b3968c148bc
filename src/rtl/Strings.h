#pragma once
// A list of text lines whose Text joins them, each ended by CR LF, as the platform's string lists do.
#include <QString>
#include <QStringList>

// The joined text is made once when the lines are set: a statement's text is read several times for every
// line of a script that runs.
class TStrings {
public:
    QString Text() const { return text_; }
    void SetText(const QString& text);
    const QStringList& Lines() const { return lines_; }
    int Count() const { return int(lines_.size()); }
    void Clear()
    {
        lines_.clear();
        text_.clear();
    }

private:
    void join();

    QStringList lines_;
    QString text_;
};
