#pragma once
// A list of text lines whose Text joins them, each ended by CR LF, as the platform's string lists do.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TStrings {
public:
    QString Text() const;
    void SetText(const QString& text);
    // What Text gives after SetText(text): every line end made CR LF, one after the last line. A text of one
    // line and its CR LF is its own joined form and comes back shared; a line without an end is copied once.
    static QString JoinedText(const QString& text);
    // The lines SetText makes of UTF-8 text, counted on its bytes without making them.
    static int CountLines(const QByteArray& utf8);
    const QStringList& Lines() const { return lines_; }
    int Count() const { return int(lines_.size()); }
    void Clear() { lines_.clear(); }

private:
    QStringList lines_;
};

// A script's lines as TStrings::SetText splits them, each kept with CR LF after it: the form a statement's
// text takes when it is set (TStrings::JoinedText of one of them is the line itself), so that running a
// line copies nothing more. Made from the file's UTF-8 in one pass over its bytes.
class TScriptLines {
public:
    void SetUtf8(const QByteArray& utf8);
    int Count() const { return int(lines_.size()); }
    // The line and its CR LF; an empty line is an empty text.
    const QString& Statement(int i) const { return lines_[i]; }
    // The line without its end.
    QStringView Line(int i) const
    {
        const QString& line = lines_[i];
        return line.isEmpty() ? QStringView() : QStringView(line).chopped(2);
    }
    void Clear() { lines_.clear(); }

private:
    QStringList lines_;
};
