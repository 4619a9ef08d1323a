#pragma once

// What the tests of saving on OK share: OK clicked with the message boxes it
// raised answered and collected (AllowWrites in TestInstallation.h takes a
// refusal away again).
#include "common/TestInstallation.h"
#include "documents/ui/CustDDlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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
