#pragma once
// One column of an open dataset, read and written on the dataset's current record.
#include "db/Driver.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class TDataSet;

class TField {
public:
    TField(TDataSet* dataSet, int index, const db::Column& column)
        : FieldName(column.name), DataType(column.type), Index(index), dataSet_(dataSet)
    {}

    QString FieldName;
    db::FieldType DataType;
    int Index;

    bool IsNull() const;
    QVariant AsVariant() const; // inline, with the dataset (db/DataSet.h)
    QString AsString() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;

    // Writes go to the record being edited or inserted (raises when the dataset is not in that state).
    void SetAsVariant(const QVariant& v);
    void SetAsString(const QString& v); // inline, with the dataset (db/DataSet.h)
    void SetAsInteger(int v);
    void SetAsDateTime(const QDateTime& v);
    void Clear();

private:
    QVariant dateTimeVariant() const;
    TDataSet* dataSet_;
};
