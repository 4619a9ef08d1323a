#pragma once

#include <QDialog>

class QLineEdit;

// "Создать новую базу": the file, the administrator's name and password twice.
// OK creates the installation database from the seed the program carries
// (CreateInstallation) and keeps the dialog open, with the focus on the field
// at fault, while anything is wrong.
class TdgNewDatabase : public QDialog
{
    Q_OBJECT
public:
    explicit TdgNewDatabase(const QString &path, QWidget *parent = nullptr);

    QString Database() const;
    QString AdminName() const;
    QString Password() const;

    void accept() override;

    QLineEdit *edPath;
    QLineEdit *edAdmin;
    QLineEdit *edPassword;
    QLineEdit *edPassword2;

private:
    void choosePath();
    // The first thing wrong with the entered values; empty when none.
    QString problem(QWidget **field) const;
};
