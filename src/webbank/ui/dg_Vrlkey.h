#pragma once

#include "webbank/VrlKey.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "АКТИВАЦИЯ КЛЮЧЕЙ ДОСТУПА": generate the internet-bank access key, save
// its key file, queue its public part for the bank; the steps unlock one
// after the other. Closing forgets the identifiers made here.
class TdgVrlkey : public QDialog
{
    Q_OBJECT
public:
    explicit TdgVrlkey(QWidget *parent = nullptr);

    void but2Click(); // generate
    void but3Click(); // save
    void but4Click(); // send

private:
    struct Step
    {
        QLabel *pointer;
        QLabel *text;
        QLabel *result;
        QPushButton *button;
    };
    Step addStep(int number, const QString &text, const char *buttonName, const QString &caption);
    void showResult(const Step &step, bool success);
    void moveTo(int step);

    Step m_steps[3];
    QLabel *m_note;
    KeyFileFields m_ids;
    QByteArray m_privateBlock;
    QByteArray m_publicBlock;
};
