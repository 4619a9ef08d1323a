#pragma once

#include <QString>
#include <QStringList>

// What a list module reads and writes: its view, the table it deletes from,
// the wide view it prints from, the key and date columns and the columns it
// totals.
struct TPluginSet
{
    QString ViewDataObject;
    QString MasterDataObject;
    QString WideDataObject;
    QString MasterFieldID = QStringLiteral("ID");
    QString FieldID = QStringLiteral("#ID");
    QString FieldDate = QStringLiteral("TheDate");
    QStringList FieldsTotal;
};
