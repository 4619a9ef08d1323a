#pragma once

#include <QDialog>

class QLabel;

// The update dialog: the script's path and its description, and the question
// whether to run it (OK runs it).
class TdgUpdate : public QDialog
{
    Q_OBJECT
public:
    TdgUpdate(const QString &path, const QString &description, QWidget *parent = nullptr);

private:
    QLabel *m_txtFilename;
    QLabel *m_txtSertificate;
};
