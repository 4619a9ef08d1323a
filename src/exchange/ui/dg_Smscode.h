#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The entry of the code from the SMS message that confirms a document: the
// document's description, the attempt ("2/3") and the code.
class TdgSmscode : public QDialog
{
    Q_OBJECT
public:
    TdgSmscode(const QString &description, int attempt, QWidget *parent = nullptr);

    QString code() const;
    QLabel *descriptionLabel() const { return m_description; }
    QLabel *attemptLabel() const { return m_attempt; }
    QLineEdit *codeEdit() const { return m_code; }

    // Asks for the code; false when the user cancels.
    static bool Ask(const QString &description, int attempt, QString &code,
                    QWidget *parent = nullptr);

private:
    QLabel *m_description;
    QLabel *m_attempt;
    QLineEdit *m_code;
};
