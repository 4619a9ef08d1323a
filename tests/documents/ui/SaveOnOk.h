#pragma once

// What the tests of saving on OK share: taking a refusal away again, and OK
// clicked with the message boxes it raises answered and collected.
#include "data/Database.h"
#include "data/PgConnection.h"
#include "data/Query.h"
#include "documents/ui/CustDDlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Takes away what RefuseWrites put on the table: writes go through again.
inline void AllowWrites(const QString &table)
{
    Database &database = Database::current();
    const QString name = QStringLiteral("refuse_") + table.toLower();
    if (database.isPostgres())
        database.pg().executeNative(
            QStringLiteral("DROP TRIGGER %1 ON %2; DROP FUNCTION %1()").arg(name, table.toLower()));
    else
        ExecSQL(QStringLiteral("DROP TRIGGER ") + name);
}

// Clicks OK of an open record dialog; returns the texts of the message boxes
// it raised, each answered with its default button.
inline QStringList ClickOkCollectingBoxes(TCustomDataDlg *dialog)
{
    QStringList boxes;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&boxes] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            box->accept();
        }
    });
    poll.start(5);
    dialog->bOK->click();
    return boxes;
}

// The start of the box a database error shows.
inline QString DbErrorBoxStart()
{
    return QStringLiteral("Ошибка при работе с базой данных.\n\nПодробности: ");
}
