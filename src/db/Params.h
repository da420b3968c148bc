#pragma once
// The parameter list of a statement: one entry per distinct ":name", in order of first appearance.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

class TParam {
public:
    QString Name;
    QVariant Value;

    int AsInteger() const { return Value.toInt(); }
    QString AsString() const { return Value.toString(); }
    QDateTime AsDateTime() const { return Value.toDateTime(); }
    bool IsNull() const { return Value.isNull(); }
    void SetAsInteger(int v) { Value = v; }
    void SetAsString(const QString& v) { Value = v; }
    void SetAsDateTime(const QDateTime& v) { Value = v; }
    void Clear() { Value = QVariant(); }
};

class TParams {
public:
    int Count() const { return int(items_.size()); }
    TParam& Items(int i) { return items_.at(size_t(i)); }
    const TParam& Items(int i) const { return items_.at(size_t(i)); }
    TParam& operator[](int i) { return Items(i); }
    TParam* FindParam(const QString& name);
    TParam& ParamByName(const QString& name); // raises EDatabaseError for an unknown name
    // Rebuilds the list for new names; a parameter that keeps its name keeps its value.
    void Reset(const QStringList& names);

private:
    std::vector<TParam> items_;
};
