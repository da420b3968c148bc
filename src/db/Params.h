#pragma once
// The parameter list of a statement: one entry per distinct ":name", in order of first appearance.
#include "db/Value.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

class TParam {
public:
    QString Name;

    int AsInteger() const { return AsVariant().toInt(); }
    QString AsString() const { return AsVariant().toString(); }
    QDateTime AsDateTime() const { return AsVariant().toDateTime(); }
    QVariant AsVariant() const { return value_.toVariant(); }
    bool IsNull() const { return value_.isNull(); }
    void SetAsInteger(int v) { value_.setInt(v); }
    // The same text set again (a test sets the same parameters for every record) is not copied again.
    void SetAsString(const QString& v) { value_.setText(v); }
    void SetAsDateTime(const QDateTime& v) { value_.setDateTime(v); }
    void SetAsVariant(const QVariant& v) { value_.setVariant(v); }
    void Clear() { value_.setNull(); }

    // The value as the drivers bind it.
    const db::Value& value() const { return value_; }

private:
    db::Value value_;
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
