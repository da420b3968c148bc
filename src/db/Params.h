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
    void SetAsInteger(int v) { set(v); }
    void SetAsString(const QString& v) { set(v); }
    void SetAsDateTime(const QDateTime& v) { set(v); }
    void Clear() { Value = QVariant(); }

private:
    // A value of the type the parameter holds already is written in place (a test sets the same parameters
    // for every record); data() marks the value as not null.
    template <typename T>
    void set(const T& v)
    {
        if (Value.metaType() == QMetaType::fromType<T>())
            *static_cast<T*>(Value.data()) = v;
        else
            Value = QVariant::fromValue(v);
    }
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
